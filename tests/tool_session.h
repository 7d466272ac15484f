// A fixture for the tests that call the probacc2 tool's code directly: one
// module session, opened on the built module, shared by the suite's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cli/evaluation.h"

class ToolSession : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = new cli::ModuleSession;
        std::string error;
        ASSERT_TRUE(session_->open(TIRSOLEK_MODULE_PATH, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }
    static inline cli::ModuleSession* session_ = nullptr;
};
