#include "render/record_header.h"

#include <cstdlib>
#include <ctime>

#include "render/svg_plot.h"

namespace render {

namespace {

std::string utc_text(std::time_t when) {
    std::tm t{};
#if defined(_WIN32)
    gmtime_s(&t, &when);
#else
    gmtime_r(&when, &t);
#endif
    char s[32];
    std::strftime(s, sizeof s, "%Y-%m-%dT%H:%M:%SZ", &t);
    return s;
}

std::string utc_now() { return utc_text(std::time(nullptr)); }

}  // namespace

std::string record_time(bool* from_environment) {
    *from_environment = false;
    char const* fixed = std::getenv("SOURCE_DATE_EPOCH");
    if (fixed == nullptr || *fixed == 0) return utc_now();
    // Digits only, and a year every C runtime's calendar writes (Windows'
    // stops at 3000).
    constexpr long long LAST = 32503679999LL;  // 2999-12-31T23:59:59Z
    long long seconds = 0;
    for (char const* c = fixed; *c; ++c) {
        if (*c < '0' || *c > '9' || seconds > LAST) return utc_now();
        seconds = seconds * 10 + (*c - '0');
    }
    if (seconds > LAST) return utc_now();
    *from_environment = true;
    return utc_text(static_cast<std::time_t>(seconds));
}

void set_module_facts(RecordHeader* h, std::string const& release, std::string const& module_name,
                      std::string const& short_version, std::string const& build_date,
                      std::string const& platform_tag, std::string const& build_tag) {
    h->module_release = release;
    h->module_version = module_name + " " + short_version;
    h->module_build = build_date + ", platform " + platform_tag + ", build tag " + build_tag;
}

std::string record_date_text(RecordHeader const& r) {
    if (r.date_time.empty()) return "not known";
    return r.date_time + (r.date_from_environment ? " (fixed by SOURCE_DATE_EPOCH, not the time of the run)" : "");
}

std::string record_header_rows(RecordHeader const& r) {
    auto fact = [](std::string const& name, std::string const& value) {
        return "<tr><th scope=\"row\">" + xml_escape(name) + "</th><td>" + xml_escape(value) + "</td></tr>\n";
    };
    // A front end that knows no more (the page) leaves the rest out rather
    // than show empty facts.
    std::string s = fact("Date and time (UTC)", record_date_text(r));
    if (!r.tool_version.empty()) s += fact("Tool", r.tool + " " + r.tool_version);
    if (!r.module_release.empty()) s += fact("Module release", r.module_release + ", version " + r.module_version);
    if (!r.module_build.empty()) s += fact("Module build", r.module_build);
    return s;
}

}  // namespace render
