#include "answers/standard_reading.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

#include "text/read_number.h"

namespace answers {

using namespace plans;

namespace {

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

// A finite number by the one rule, without "." as a missing value: NaN
// stands for "not a number" here.
double finite_number(std::string_view text) {
    const text::NumberText n = text::parse_number(text, NAN);
    return n.ok && std::isfinite(n.value) ? n.value : NAN;
}

// The text before a final "%" (and the blanks before it), or nullopt when
// there is no sign.
std::optional<std::string> before_percent_sign(std::string_view text) {
    std::string t = trimmed(text);
    if (t.empty() || t.back() != '%') return std::nullopt;
    t.pop_back();
    return trimmed(t);
}

std::string column_list() {
    std::string s;
    for (AqlColumn const& c : aql_columns()) s += (s.empty() ? "" : ", ") + std::string(c.label);
    return s;
}

}  // namespace

std::optional<double> aql_percent(std::string_view text) {
    const auto bare = before_percent_sign(text);
    const double v = finite_number(bare ? std::string_view(*bare) : text);
    if (!(v > 0)) return std::nullopt;
    return v;
}

std::optional<double> aql_fraction(std::string_view text) {
    double v = NAN;
    if (const auto bare = before_percent_sign(text)) {
        // The percent's digits with the exponent shifted by two, so that the
        // fraction is the double nearest the decimal value (0.65% is
        // 0.0065 to the last bit, which 0.65 / 100 is not).
        if (bare->find_first_of("eE") != std::string::npos || std::isnan(finite_number(*bare)))
            return std::nullopt;
        v = finite_number(*bare + "e-2");
    } else {
        v = finite_number(text);
    }
    if (!(v > 0 && v < 1)) return std::nullopt;
    return v;
}

StandardReference read_standard_request(std::string_view lot_text, std::string_view level_text,
                                        std::string_view aql_text, std::string_view inspection_text) {
    StandardReference out;
    StandardPlanRequest r;
    const std::string lot = trimmed(lot_text);
    std::int64_t lot_size = 0;
    auto [end, ec] = std::from_chars(lot.data(), lot.data() + lot.size(), lot_size);
    if (lot.empty() || ec != std::errc() || end != lot.data() + lot.size() || lot_size < SMALLEST_TABLE_LOT) {
        out.error = "the lot size must be a whole number of items, at least " + std::to_string(SMALLEST_TABLE_LOT) +
                    " (got '" + lot + "')";
        return out;
    }
    r.lot_size = lot_size;
    const std::optional<InspectionLevel> level = parse_level(level_text);
    if (!level) {
        out.error = "the inspection level must be one of S-1, S-2, S-3, S-4, I, II, III (got '" + trimmed(level_text) +
                    "')";
        return out;
    }
    r.level = *level;
    const std::optional<double> percent = aql_percent(aql_text);
    if (!percent) {
        out.error = "the AQL must be one of the table's columns, in percent: " + column_list() + " (got '" +
                    trimmed(aql_text) + "')";
        return out;
    }
    r.aql = *percent;
    if (!inspection_text.empty()) {
        const std::optional<Inspection> inspection = parse_inspection(inspection_text);
        if (!inspection) {
            out.error = "the inspection must be normal, tightened or reduced (got '" + trimmed(inspection_text) + "')";
            return out;
        }
        r.inspection = *inspection;
    }
    out.request = r;
    return out;
}

StandardReference read_standard_reference(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    if (parts.size() != 3 && parts.size() != 4) {
        StandardReference out;
        out.error = "a table reference is LOT:LEVEL:AQL[:INSPECTION], e.g. 1200:II:1.0 or 1200:II:1.0:tightened (got '" +
                    std::string(text) + "')";
        return out;
    }
    return read_standard_request(parts[0], parts[1], parts[2], parts.size() == 4 ? parts[3] : "");
}

}  // namespace answers
