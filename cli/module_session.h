// The tool as a host of the module: loads tirsolek through the reference
// host (mcn_main, the catalogue), finds "PROBACC2" by name and calls it
// through argument frames. The one file of the tool that sees host/.
#pragma once

#include <memory>
#include <string>

#include "host/refhost.h"
#include "plans/acceptance_source.h"

namespace cli {

// The module the tool loads without --module: tirsolek.so beside the running
// executable, else ../lib/tirsolek/tirsolek.so from it (an installed tool);
// on Windows tirsolek.dll beside the .exe. Empty when the executable's own
// path is unknown.
std::string default_module_path();

class ModuleSession final : public plans::AcceptanceSource {
public:
    // Loads the module at path (the one beside the executable when empty) and
    // looks up PROBACC2 in its catalogue.
    bool open(std::string const& path, std::string* error);

    // One call through a fresh argument frame. Safe to call from several
    // threads at once.
    using AcceptanceSource::evaluate;
    plans::Outcome evaluate(double const* args, int count) override;

    refhost::Host& host() { return *host_; }
    std::string const& path() const { return path_; }
    refhost::Function const& function() const { return *function_; }

private:
    std::unique_ptr<refhost::Host> host_;
    refhost::Function const* function_ = nullptr;
    std::string path_;
};

}  // namespace cli
