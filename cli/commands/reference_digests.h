// The SHA-256 and the row count of each reference table of verify, as this
// build made them: the source is written by the build
// (tools/record_reference_digests.cmake) and linked into the probacc2
// executable, which hands the digests to verify.
#pragma once

#include <span>

#include "plans/verification.h"

namespace cli {

std::span<plans::ReferenceDigest const> reference_digests();

}  // namespace cli
