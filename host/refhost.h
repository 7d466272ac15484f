// The reference host: loads a function module the way the host statistics
// environment does and plays the host's side of every exchange, working from
// the byte layouts alone (it does not include the module's headers).
//
//   refhost::Host host;
//   if (!host.load(path, &error)) ...;     // dlopen / LoadLibrary, mcn_main
//   host.identification();                 // the blocks, read by offset
//   host.functions();                      // catalogue queries 1 and 2
//   refhost::Call call = host.call("PROBACC2", {0, 2, 1, 5, 5, 0.1});
//
// Host::call, call_routine and call_in_frame may run on many threads at once
// on one Host: each call builds its own frame and result slot, and the
// host's records (allocations, service calls) are kept under a lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace refhost {

// Byte values the host leaves where the module must not write: the host's own
// bytes of a frame, the result slot before the call, and every block the
// allocator hands out (so that "not written by the module" can be checked).
inline constexpr std::uint8_t FRAME_FILL = 0xC3;
inline constexpr std::uint8_t BLOCK_FILL = 0xA5;
inline constexpr std::uint64_t RESULT_FILL_BITS = 0x5A5A5A5A5A5A5A5Aull;

// The service the module calls, and its entry in the service vector.
inline constexpr int SERVICE_ERROR = 39;
inline constexpr int SERVICE_ERROR_ARG_COUNT = 4;
// Size of the host's service vector: services 0..SERVICE_COUNT-1, each table
// with entries for argument counts 0..SERVICE_TABLE_SIZE-1.
inline constexpr int SERVICE_COUNT = 64;
inline constexpr int SERVICE_TABLE_SIZE = 8;

// One request the module made of the host's allocator.
struct Allocation {
    std::uint64_t size;
    std::uint32_t flags;
    bool refused;  // the host returned null
    void* block;   // what the host returned (null when refused)
};

// One call of a host service. Every entry of the service vector records its
// calls; only directory[SERVICE_ERROR][SERVICE_ERROR_ARG_COUNT] is the error
// service itself, the others are there to catch a stray lookup.
struct ServiceCall {
    std::int64_t arg1;
    std::int64_t arg2;
    std::int32_t service;
    std::int32_t arg_count;
    bool usage_flag_was_set;  // the module had set the service's usage byte first
    std::int64_t arg3 = 0;
    std::int64_t arg4 = 0;
    bool error_entry = false;  // arrived through the error service's own entry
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

    // The raw bytes behind the decoded fields.
    std::array<std::uint8_t, 112> image_bytes{};          // ImageInformationBlock
    std::uint64_t module_list_words[2] = {0, 0};          // ModuleList entries
    std::array<std::uint8_t, 40> module_record_bytes{};   // the first ModuleRecord
    std::uint16_t record_field_0 = 0;   // ModuleRecord 0x00
    std::uint16_t record_field_2 = 0;   // 0x02
    std::uint32_t record_field_4 = 0;   // 0x04
    std::uint32_t record_field_8 = 0;   // 0x08
    void* catalogue_handler = nullptr;  // 0x18
    std::uint32_t record_field_20 = 0;  // 0x20
    std::uint32_t record_field_24 = 0;  // 0x24
    std::uint64_t version_status = ~0ull;  // what tkvercn1 returned
};

// Which words of the VersionRecord point to texts (all but word 3, the build
// time, and the zero words 17 to 25).
constexpr bool version_word_is_text(int word) { return word <= 16 && word != 3; }

struct Function {
    std::string name;
    int min_args = 0;
    int max_args = 0;
    std::uint32_t arg_types = 0;
    void* routine = nullptr;  // an evaluation routine: int32 (*)(void* frame, double* result)
    std::array<std::uint8_t, 40> descriptor_bytes{};  // the FunctionDescriptor, raw
};

// The outcome of one evaluation through an argument frame.
struct Call {
    std::int32_t status = 0;
    double value = 0.0;
    std::uint64_t value_bits = 0;
    std::vector<std::uint8_t> flags;  // the flag byte of each slot after the call
    bool called = false;          // false: no such function, or a count outside its bounds
    bool frame_untouched = true;  // every frame byte but the flag bytes as the host wrote it
    bool values_untouched = true;  // the argument values as the host wrote them
};

// Size of an ArgumentFrame with n slots: 0x28 + 16 n.
constexpr std::size_t frame_size(std::size_t n) { return 0x28 + 16 * n; }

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

// The raw result of one call_on_stack.
struct FrameCall {
    std::int32_t status = 0;
    double value = 0.0;
    int marked = 0;          // the first argument the routine flagged (1-based), 0 for none
    bool raised = false;     // a platform exception was raised during the call
    std::uint32_t code = 0;  // ... the first one's code
};
// The most arguments call_on_stack passes.
inline constexpr int MAX_STACK_ARGS = 8;

class Host {
public:
    Host();
    ~Host();
    Host(Host const&) = delete;
    Host& operator=(Host const&) = delete;

    // Loads the module file at path (UTF-8, on Windows too), builds the host
    // context and calls mcn_main. The path names a file, and the loader's
    // search path is never used: a name without a directory is the file in
    // the current directory. The file is opened first and kept open while it
    // is loaded; the load is refused when the image the loader mapped is not
    // that file (it was replaced or changed meanwhile). opened, when given,
    // runs between the opening and the loading (a test changes the file
    // there).
    bool load(std::string const& path, std::string* error, std::function<void()> const& opened = {});
    void unload();

    // The loaded file: its absolute path (links resolved on Linux), and its
    // bytes, read through the descriptor that the loaded image was checked
    // against. Empty when nothing is loaded.
    std::string const& file_path() const;
    std::string const& file_bytes() const;

    // The raw address mcn_main returned, and the module's exported symbols.
    void const* image_block() const;
    void* symbol(char const* name) const;
    // The HostContext handed to mcn_main.
    void* context() const;
    // Whether an address lies inside the loaded module's image.
    bool points_into_module(void const* address) const;

    Identification identification() const;

    // Catalogue: the raw handler call, and the decoded function list
    // (queries 1 and 2).
    void* query(std::int32_t query);
    std::vector<Function> functions();
    // Looks the name up in the function list, which it fetches from the
    // catalogue once and keeps.
    Function const* find(std::string const& name);

    // Calls a function through an ArgumentFrame built by offset. flags_before
    // holds the flag byte each slot starts with (missing entries are 0).
    // call() keeps to the function's argument bounds, as the host does;
    // call_routine() passes any count.
    Call call(std::string const& name, std::vector<double> const& args,
              std::vector<std::uint8_t> const& flags_before = {});
    Call call_routine(void* routine, std::vector<double> const& args,
                      std::vector<std::uint8_t> const& flags_before = {});
    // As call_routine, but builds the frame at memory, which must hold
    // frame_size(args.size()) bytes, and reads the values from value_memory
    // when given (args.size() doubles; the values are copied there first).
    static Call call_in_frame(void* routine, void* memory, std::vector<double> const& args,
                              std::vector<std::uint8_t> const& flags_before = {},
                              double* value_memory = nullptr);

    // The lean form of call_in_frame for a host that makes many calls: the
    // frame is built at memory (frame_size(n) bytes, 16-byte aligned) with
    // slot i pointing to values[i], all flags 0; the status is returned, the
    // value stored at *result and the slot flags after the call copied to
    // flags (n bytes). Nothing is allocated and no byte is checked.
    static std::int32_t evaluate_in_frame(void* routine, void* memory, double const* values, std::size_t n,
                                          double* result, std::uint8_t* flags);
    // One call as a front end makes it (the tool's session, the Python
    // package): evaluate_in_frame with the frame on the caller's stack, and
    // what the call raised taken from the exception recorder (see
    // start_recording_exceptions). count is at most MAX_STACK_ARGS.
    static FrameCall call_on_stack(void* routine, double const* values, int count);

    // The host's allocator and services, as observed by the host.
    void set_allocator_refuses(bool refuses);
    std::vector<Allocation> allocations() const;
    std::vector<ServiceCall> service_calls() const;
    std::uint8_t usage_flag(int service) const;
    // Clears the usage flags and the records of allocations and service calls.
    void clear_records();

    struct State;

private:
    State* state_;
};

}  // namespace refhost
