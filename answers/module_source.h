// The module as an acceptance source, for every front end that loads it (the
// tool, the Python package): the module file loaded through the reference
// host (mcn_main, the catalogue), PROBACC2 found by name and called through
// the host's argument frames, every outcome judged by plans/
// (plans/outcome.h). The one file pair of the front ends that sees host/.
#pragma once

#include <memory>
#include <string>

#include "host/refhost.h"
#include "plans/acceptance_source.h"

namespace answers {

class ModuleSource final : public plans::AcceptanceSource {
public:
    // Loads the module file at path and looks up PROBACC2 in its catalogue;
    // false with *error on failure.
    bool open(std::string const& path, std::string* error);

    // One call of count values (the count within the function's bounds, at
    // most plans::MAX_ARGS): no allocation, safe from several threads at once.
    refhost::FrameCall call(double const* args, int count) const;

    // One call through a fresh argument frame, judged; a count outside the
    // function's bounds is refused without a call. Safe from several threads.
    using AcceptanceSource::evaluate;
    plans::Outcome evaluate(double const* args, int count) override;

    refhost::Host& host() { return *host_; }
    refhost::Identification identification() const { return host_->identification(); }
    // The loaded module file's absolute path (refhost::Host::load: a name
    // without a directory is the file in the current directory), and the
    // SHA-256 of its bytes as they were read through the descriptor the
    // loaded image was checked against: the module that runs. Both empty
    // before a successful open.
    std::string const& path() const { return path_; }
    std::string file_sha256() const;
    refhost::Function const& function() const { return *function_; }
    int min_args() const { return function_->min_args; }
    int max_args() const { return function_->max_args; }

private:
    std::unique_ptr<refhost::Host> host_;
    refhost::Function const* function_ = nullptr;
    std::string path_;
};

}  // namespace answers
