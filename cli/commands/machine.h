// What a validation record says about the machine and the files it ran:
// the operating system, the processor, the C runtime, the user and host
// names, the running executable's own file, the time, a file's SHA-256.
// Each is empty where the system does not tell.
#pragma once

#include <string>

namespace cli {

struct MachineFacts {
    std::string operating_system;  // "Linux 6.1.0-18-amd64 #1 SMP ... x86_64"
    std::string processor;         // the processor's brand string
    std::string c_runtime;         // c_runtime_name()
    std::string user, host;
};
MachineFacts machine_facts();

// The C runtime the module's mathematical functions come from: "glibc 2.36";
// on Windows "msvcrt.dll", with " (wine 8.0)" under wine.
std::string c_runtime_name();

// The running executable's file, its links resolved; empty when unknown.
std::string executable_path();

// A file or folder shipped with the tool, found from the executable: at
// `beside` in the executable's folder (the build tree, a plain copy, the
// Windows zip), else at `installed` under PREFIX for an installed
// PREFIX/bin/probacc2 (a link to the tool elsewhere still finds it, the
// executable's path coming with its links resolved); the one beside when
// neither exists. Empty when the executable's own path is unknown.
std::string shipped_path(std::string const& beside, std::string const& installed);

// The module the tool loads without --module: tirsolek.so beside the running
// executable, else ../lib/tirsolek/tirsolek.so from it (an installed tool);
// on Windows tirsolek.dll beside the .exe. Empty when the executable's own
// path is unknown.
std::string default_module_path();

// The SHA-256 of a file's bytes as 64 hexadecimal digits; false (and *error)
// when the file cannot be read.
bool file_sha256(std::string const& path, std::string* hex, std::string* error);

}  // namespace cli
