#include "web/core/page_fields.h"

namespace page {

std::string Request::field(std::string const& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

Request parse_request(std::string const& text) {
    Request r;
    std::size_t from = 0;
    bool first = true;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        if (first) {
            r.command = line;
            first = false;
        } else if (const auto eq = line.find('='); eq != std::string::npos && eq > 0 && line[eq - 1] == '~') {
            // A text of several lines, its backslashes and line breaks escaped.
            std::string value;
            for (std::size_t i = eq + 1; i < line.size(); ++i) {
                if (line[i] != '\\' || i + 1 == line.size()) {
                    value += line[i];
                    continue;
                }
                const char next = line[++i];
                value += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            }
            r.fields[line.substr(0, eq - 1)] = value;
        } else if (eq != std::string::npos) {
            r.fields[line.substr(0, eq)] = line.substr(eq + 1);
        } else if (!line.empty()) {
            r.flags.insert(line);
        }
        from = end + 1;
    }
    return r;
}

answers::RawRequest raw_request(Request const& r) {
    answers::RawRequest raw;
    // "record oc": the command a refusal names.
    raw.command = r.command.rfind("record ", 0) == 0 ? r.command.substr(7) : r.command;
    for (auto const& [name, value] : r.fields) raw.text(name, value);
    for (std::string const& name : r.flags) raw.flag(name);
    return raw;
}

answers::RawRequest plan_raw_request(Request const& r) {
    answers::RawRequest raw;
    raw.command = r.command == "plan" ? "oc" : r.command;
    for (char const* name : {"c1", "r1", "c2", "n1", "n2"}) raw.text(name, r.field(name));
    const std::string kind = r.field("model");
    if (kind == "lot") raw.text("lot", r.field("lot"));
    else if (r.has("rectify")) raw.text("rectify", r.field("rectify"));
    raw.flag("json");
    return raw;
}

std::string argument_field(int position) {
    static char const* const names[] = {"c1", "r1", "c2", "n1", "n2", "quality", "lot"};
    return position >= 1 && position <= 7 ? names[position - 1] : "";
}

}  // namespace page
