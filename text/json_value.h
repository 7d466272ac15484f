// An answer as an ordered tree of values, and the one JSON writer. Every
// record the tool writes as JSON, and every object the front ends hand on
// (the Python package's dicts, the page's objects), is built as this tree
// and written, or converted, from it.
//
//   JsonValue plan = JsonValue::object();
//   plan.add("c1", JsonValue::whole(1)).add("pa", JsonValue::number(pa, digits));
//   write_json(plan)  ->  {"c1": 1, "pa": 0.735771}
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace text {

class JsonValue {
public:
    enum class Kind { Null, Bool, Whole, Number, Text, Array, Object };

    JsonValue() = default;  // null
    static JsonValue null() { return {}; }
    static JsonValue boolean(bool b);
    // A count: written as a whole number (the shortest decimal of the double,
    // which for a whole number below 2^53 is its digits). Null when not finite.
    static JsonValue whole(double value);
    // A measure: written with `digits` significant digits, or the shortest
    // round trip for DIGITS_SHORTEST (text/numbers.h). Null when not finite.
    static JsonValue number(double value, int digits);
    static JsonValue text(std::string value);
    static JsonValue array();
    static JsonValue object();
    // An array of `count` elements made one at a time as they are written or
    // read (element(i)), so that a long table is never held whole; the
    // function must stay valid as long as the value (it refers to the record
    // the answer holds).
    static JsonValue generated(std::size_t count, std::function<JsonValue(std::size_t)> element);

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool as_bool() const { return flag_; }
    double as_number() const { return number_; }  // Whole or Number
    int digits() const { return digits_; }        // Number
    std::string const& as_text() const { return text_; }
    // The elements of an array (not a generated one), or the members' values
    // of an object.
    std::vector<JsonValue> const& items() const { return items_; }
    // The number of elements of an array, generated or not, and one of them.
    std::size_t size() const { return generate_ ? count_ : items_.size(); }
    JsonValue element(std::size_t i) const { return generate_ ? (*generate_)(i) : items_[i]; }
    // The members' names of an object, in order (one per item).
    std::vector<std::string> const& names() const { return names_; }
    // The value of an object's member, nullptr when it has none.
    JsonValue const* find(std::string const& name) const;

    // Appends a member (an object) or an element (an array); returns *this.
    JsonValue& add(std::string name, JsonValue value);
    JsonValue& push(JsonValue value);

private:
    Kind kind_ = Kind::Null;
    bool flag_ = false;
    double number_ = 0;
    int digits_ = 0;
    std::string text_;
    std::vector<std::string> names_;
    std::vector<JsonValue> items_;
    std::size_t count_ = 0;
    std::shared_ptr<std::function<JsonValue(std::size_t)> const> generate_;
};

// The tree as JSON text: an array or object that holds only scalars (and
// empty containers) on one line, {"c1": 1, "r1": 4}; any other one a member
// or element per line, indented by two spaces a level. No final line break.
std::string write_json(JsonValue const& value);
// The same, its lines after the first indented by `indent` spaces more (a
// tree written inside other text).
std::string write_json(JsonValue const& value, int indent);
// The same text handed to `sink` in pieces, one at least for each element
// of a generated array, so that a long table goes out as it is made.
void write_json(JsonValue const& value, std::function<void(std::string const&)> const& sink);

}  // namespace text
