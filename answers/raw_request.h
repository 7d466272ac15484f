// A request as a front end has it, before any judgement: field name -> the
// value as typed or passed. Every front end fills one from its own input
// form (the tool from its command words, the Python package from keyword
// arguments, the page from its form and URL), and the one reader of each
// command judges it, so that every front end accepts and refuses the same
// values with the same message.
//
// The reading rule, the same for every field and front end:
//   - Text is read by text::parse_number: decimal or scientific notation,
//     "inf" and "nan" (either sign) and "." (the host's missing value); no
//     hexadecimal, no units other than a field's own ("1%" for an AQL in
//     percent). A word field (--level, --curve, ...) matches its words
//     exactly.
//   - Number is the value as the front end holds it (a float or an int).
//   - Missing (NA, None, a masked element, ".") is the host's missing value.
//   - The plan's five numbers, p, D and N go to the module as they are:
//     a missing or NaN value is refused by the module (exit 3) as PROBACC2
//     refuses it, and the module's whole parts of the counts are what the
//     record carries. An option's value must lie in its range: missing, NaN
//     and anything outside it are refused with the option's one message
//     (exit 1).
//   - A flag is on when present (Flag); a front end leaves it out when off.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace answers {

struct RawValue {
    enum class Kind { Text, Number, Missing, Flag };
    Kind kind = Kind::Missing;
    std::string text;   // Text
    double number = 0;  // Number
};

class RawRequest {
public:
    // The command the request is for ("report"), as a refusal names it.
    std::string command;

    RawRequest& text(std::string name, std::string value) {
        return put(std::move(name), RawValue{RawValue::Kind::Text, std::move(value), 0});
    }
    RawRequest& number(std::string name, double value) {
        return put(std::move(name), RawValue{RawValue::Kind::Number, {}, value});
    }
    RawRequest& missing(std::string name) { return put(std::move(name), RawValue{}); }
    RawRequest& flag(std::string name) { return put(std::move(name), RawValue{RawValue::Kind::Flag, {}, 0}); }

    RawValue const* find(std::string const& name) const {
        for (auto const& [n, v] : fields_)
            if (n == name) return &v;
        return nullptr;
    }
    bool has(std::string const& name) const { return find(name) != nullptr; }
    std::vector<std::pair<std::string, RawValue>> const& fields() const { return fields_; }

private:
    RawRequest& put(std::string name, RawValue value) {
        for (auto& [n, v] : fields_)
            if (n == name) {
                v = std::move(value);
                return *this;
            }
        fields_.emplace_back(std::move(name), std::move(value));
        return *this;
    }
    std::vector<std::pair<std::string, RawValue>> fields_;
};

// The raw value as a message quotes it: '1.5', 'missing', 3.
std::string shown_value(RawValue const& value);

}  // namespace answers
