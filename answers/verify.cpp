#include "answers/verify.h"

#include "answers/option_values.h"
#include "answers/readers.h"
#include "text/numbers.h"

namespace answers {

Result<VerifyRequest> read_verify(RawRequest const& raw) {
    VerifyRequest r;
    if (auto refused = read_flag(raw, "json", &r.json)) return *refused;
    if (auto refused = read_flag(raw, "anonymous", &r.anonymous)) return *refused;
    if (RawValue const* v = raw.find("references")) {
        if (v->kind != RawValue::Kind::Text || v->text.empty())
            return usage_refusal("--references needs a folder", "references");
        r.references = v->text;
    }
    if (auto refused = read_count(raw, "time_limit", TIME_LIMIT_RANGE, &r.time_limit_ms)) return *refused;
    return r;
}

std::string verify_table_lines(plans::TableResult const& t) {
    std::string s = t.table.name + std::string(": ");
    if (!t.error.empty()) return s + "not read: " + t.error + "\n";
    if (!t.skipped.empty()) return s + "not compared: " + t.skipped + "\n";
    s += std::to_string(t.rows) + (t.rows == 1 ? " row, " : " rows, ") + std::to_string(t.passed) + " passed";
    if (t.worst_bound > 0)
        s += ", largest error " + text::probability_text(t.worst_error, 3) + " against its bound " +
             text::probability_text(t.worst_bound, 3);
    else if (t.failure_count == 0)
        s += ", every value exact";
    if (!t.stopped.empty()) s = t.table.name + std::string(": the checks ") + t.stopped;
    s += t.ok() ? "\n" : " -- FAILED\n";
    for (plans::RowFailure const& f : t.failures) {
        s += "  " + std::string(t.table.file) + (f.line > 0 ? " line " + std::to_string(f.line) : std::string()) +
             ": " + f.row + ": " + f.quantity +
             " expected " + f.expected + ", obtained " + f.obtained;
        if (f.bound > 0)
            s += ", error " + text::probability_text(f.error, 3) + " above the bound " + text::probability_text(f.bound, 3);
        s += "\n";
    }
    if (t.failure_count > static_cast<int>(t.failures.size()))
        s += "  ... and " + std::to_string(t.failure_count - static_cast<int>(t.failures.size())) + " more\n";
    return s;
}

std::string verify_text(render::VerifyRecord const& record) {
    std::string s = "probacc2 " + record.header.tool_version + ", module " + record.module_path + " (" +
                    record.header.module_release + "), references " + record.references +
                    (record.references_supplied ? " (supplied with --references: not held to this build's tables)" : "") +
                    "\n";
    for (plans::TableResult const& t : record.tables) s += verify_table_lines(t);
    return s + (record.passed() ? "verify: passed\n" : "verify: FAILED\n");
}

}  // namespace answers
