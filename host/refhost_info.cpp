// refhost_info <module path>: loads a function module through the reference
// host and prints its identification, its functions and one example value.
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <string>

#include "host/refhost.h"

namespace {

char const* status_name(std::int32_t status) {
    switch (status) {
        case 0: return "ok";
        case 120833: return "bad argument";
        case 120836: return "invalid argument";
        default: return "unknown status";
    }
}

std::string utc_text(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    char text[64] = "";
#if defined(_WIN32)
    const bool ok = gmtime_s(&parts, &t) == 0;
#else
    const bool ok = gmtime_r(&t, &parts) != nullptr;
#endif
    if (ok) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <module path>\n", argv[0]);
        return 2;
    }
    refhost::start_recording_exceptions();
    refhost::Host host;
    std::string error;
    if (!host.load(argv[1], &error)) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", argv[0], argv[1], error.c_str());
        return 1;
    }

    const refhost::Identification id = host.identification();
    const auto build_time = static_cast<std::int64_t>(id.version_words[3]);
    std::printf("module        %s\n", id.module_name.c_str());
    std::printf("version       %s\n", id.short_version.c_str());
    std::printf("release       %s\n", id.release.c_str());
    std::printf("release id    %s\n", id.version_texts[0].c_str());
    std::printf("build date    %s\n", id.build_date.c_str());
    std::printf("built         %s\n", id.version_texts[16].c_str());
    std::printf("build time    %" PRId64 " (%s)\n", build_time, utc_text(build_time).c_str());
    std::printf("build tag     %s\n", id.version_texts[1].c_str());
    std::printf("notice       %s\n", id.legal_notice.c_str());

    const std::vector<refhost::Function> functions = host.functions();
    if (functions.empty()) {
        std::fprintf(stderr, "%s: the catalogue lists no functions\n", argv[0]);
        return 1;
    }
    for (refhost::Function const& f : functions)
        std::printf("function      %s, %d to %d arguments\n", f.name.c_str(), f.min_args, f.max_args);

    // One acceptance probability: c1 = 0, r1 = 2, c2 = 1, n1 = n2 = 5, p = 0.1.
    const std::vector<double> args = {0, 2, 1, 5, 5, 0.1};
    const refhost::Call call = host.call("PROBACC2", args);
    if (!call.called) {
        std::fprintf(stderr, "%s: PROBACC2 is not offered with six arguments\n", argv[0]);
        return 1;
    }
    std::printf("example       PROBACC2(0, 2, 1, 5, 5, 0.1) = ");
    if (call.status == 0)
        std::printf("%.17g\n", call.value);
    else
        std::printf("no value (status %" PRId32 ", %s)\n", call.status, status_name(call.status));
    for (refhost::RaisedException const& e : refhost::take_recorded_exceptions())
        std::printf("exception     0x%08" PRIX32 " raised and resumed\n", e.code);
    return 0;
}
