// A fixture for the tests of the plan arithmetic (plans/): the in-process
// acceptance source, which calls the models directly; no module is loaded.
#pragma once

#include <gtest/gtest.h>

#include "plans/in_process_source.h"

class PlanSource : public ::testing::Test {
protected:
    static inline plans::InProcessSource source_;
};
