// The package's module-backed acceptance source: the module file loaded
// through the reference host (mcn_main, the catalogue), PROBACC2 found by
// name and called through the host's argument frames, every outcome judged
// by plans/ (plans/outcome.h), as the tool's own session judges it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/refhost.h"
#include "plans/acceptance_source.h"

namespace tirsolek_python {

// The raw result of one call through a frame.
using FrameCall = refhost::FrameCall;

class ModuleSource final : public plans::AcceptanceSource {
public:
    // Loads the module file at path; false with *error on failure.
    bool open(std::string const& path, std::string* error);

    // One call of count values (the count within the function's bounds):
    // no allocation, safe from several threads at once.
    FrameCall call(double const* args, int count) const;

    using AcceptanceSource::evaluate;
    plans::Outcome evaluate(double const* args, int count) override;

    refhost::Identification identification() const { return host_->identification(); }
    std::string const& path() const { return path_; }
    int min_args() const { return function_->min_args; }
    int max_args() const { return function_->max_args; }

private:
    std::unique_ptr<refhost::Host> host_;
    refhost::Function const* function_ = nullptr;
    std::string path_;
};

}  // namespace tirsolek_python
