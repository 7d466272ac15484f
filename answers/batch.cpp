#include "answers/batch.h"

#include "answers/option_values.h"
#include "answers/readers.h"

namespace answers {

Result<BatchRequest> read_batch(RawRequest const& raw) {
    BatchRequest r;
    double threads = r.threads;
    if (auto refused = read_count(raw, "threads", THREADS_RANGE, &threads)) return *refused;
    r.threads = static_cast<int>(threads);
    if (auto refused = read_digits(raw, false, &r.digits)) return *refused;
    if (RawValue const* d = raw.find("delimiter"))
        if (d->kind != RawValue::Kind::Text || !text::parse_delimiter(d->text, &r.delimiter))
            return usage_refusal("--delimiter takes ',', ';', '|' or a tab (written tab) (here " + shown_value(*d) + ")",
                                 "delimiter");
    bool header = false, no_header = false;
    if (auto refused = read_flag(raw, "header", &header)) return *refused;
    if (auto refused = read_flag(raw, "no_header", &no_header)) return *refused;
    if (header && no_header) return usage_refusal("--header and --no-header exclude each other", "no_header");
    if (header) r.header = text::HeaderChoice::Present;
    if (no_header) r.header = text::HeaderChoice::Absent;
    if (RawValue const* f = raw.find("file")) {
        if (f->kind != RawValue::Kind::Text || f->text.empty())
            return usage_refusal("batch needs a file name (or - for standard input), not an empty one", "file");
        r.file = f->text;
    }
    return r;
}

}  // namespace answers
