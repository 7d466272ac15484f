// The reference host: loads a function module the way the host statistics
// environment does and plays the host's side of every exchange, working from
// the byte layouts alone (it does not include the module's headers).
//
//   refhost::Host host;
//   if (!host.load(path, &error)) ...;     // dlopen / LoadLibrary, mcn_main
//   host.identification();                 // the blocks, read by offset
//   host.functions();                      // catalogue queries 1 and 2
//   refhost::Call call = host.call("PROBACC2", {0, 2, 1, 5, 5, 0.1});
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace refhost {

// One request the module made of the host's allocator.
struct Allocation {
    std::uint64_t size;
    std::uint32_t flags;
    bool refused;  // the host returned null
};

// One call of a host service (the error service is the only one wired).
struct ServiceCall {
    std::int64_t arg1;
    std::int64_t arg2;
    std::int32_t service;
    std::int32_t arg_count;
    bool usage_flag_was_set;  // the module had set the service's usage byte first
};

// The identification blocks, decoded by offset.
struct Identification {
    std::string tag;              // 0x00
    std::uint32_t marker = 0;     // 0x18
    std::uint32_t block_version = 0;  // 0x1C
    std::string short_version;    // 0x20
    std::string release;          // 0x26
    std::string build_date;       // 0x3A
    std::string legal_notice;     // through 0x60
    std::string sequence;         // 0x68
    std::string module_name;      // ModuleRecord 0x0C
    std::array<std::uint64_t, 26> version_words{};  // tkvercn1's record, raw
    std::array<std::string, 26> version_texts{};    // the words that point to texts
};

struct Function {
    std::string name;
    int min_args = 0;
    int max_args = 0;
    std::uint32_t arg_types = 0;
    void* routine = nullptr;  // an evaluation routine: int32 (*)(void* frame, double* result)
};

// The outcome of one evaluation through an argument frame.
struct Call {
    std::int32_t status = 0;
    double value = 0.0;
    std::uint64_t value_bits = 0;
    std::vector<std::uint8_t> flags;  // the flag byte of each slot after the call
};

// Platform exceptions the module raised, as a host's handler saw them. The
// recorder resumes every exception, so the raising call goes on.
// Linux: an SA_SIGINFO handler for SIGFPE reading si_value; Windows: a
// vectored handler returning EXCEPTION_CONTINUE_EXECUTION.
struct RaisedException {
    std::uint32_t code;
    std::uint32_t flags;      // Windows ExceptionFlags; 0 on Linux
    std::uint32_t arg_count;  // Windows NumberParameters; 0 on Linux
};
void start_recording_exceptions();
void stop_recording_exceptions();
// The exceptions recorded on the calling thread since the last take.
std::vector<RaisedException> take_recorded_exceptions();

class Host {
public:
    Host();
    ~Host();
    Host(Host const&) = delete;
    Host& operator=(Host const&) = delete;

    // Loads the module, builds the host context and calls mcn_main.
    bool load(std::string const& path, std::string* error);
    void unload();

    // The raw address mcn_main returned, and the module's exported symbols.
    void const* image_block() const;
    void* symbol(char const* name) const;

    Identification identification() const;

    // Catalogue: the raw handler call, and the decoded function list
    // (queries 1 and 2).
    void* query(std::int32_t query);
    std::vector<Function> functions();
    Function const* find(std::string const& name);

    // Calls a function through an ArgumentFrame built by offset. flags_before
    // holds the flag byte each slot starts with (missing entries are 0).
    Call call(std::string const& name, std::vector<double> const& args,
              std::vector<std::uint8_t> const& flags_before = {});
    Call call_routine(void* routine, std::vector<double> const& args,
                      std::vector<std::uint8_t> const& flags_before = {});

    // The host's allocator and services, as observed by the host.
    void set_allocator_refuses(bool refuses);
    std::vector<Allocation> allocations() const;
    std::vector<ServiceCall> service_calls() const;
    std::uint8_t usage_flag(int service) const;

    struct State;

private:
    State* state_;
};

}  // namespace refhost
