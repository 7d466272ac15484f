#include "text/json_value.h"

#include <cmath>

#include "text/numbers.h"
#include "text/quote.h"

namespace text {

JsonValue JsonValue::boolean(bool b) {
    JsonValue v;
    v.kind_ = Kind::Bool;
    v.flag_ = b;
    return v;
}

JsonValue JsonValue::whole(double value) {
    if (!std::isfinite(value)) return {};
    JsonValue v;
    v.kind_ = Kind::Whole;
    v.number_ = value;
    return v;
}

JsonValue JsonValue::number(double value, int digits) {
    if (!std::isfinite(value)) return {};
    JsonValue v;
    v.kind_ = Kind::Number;
    v.number_ = value;
    v.digits_ = digits;
    return v;
}

JsonValue JsonValue::text(std::string value) {
    JsonValue v;
    v.kind_ = Kind::Text;
    v.text_ = std::move(value);
    return v;
}

JsonValue JsonValue::array() {
    JsonValue v;
    v.kind_ = Kind::Array;
    return v;
}

JsonValue JsonValue::object() {
    JsonValue v;
    v.kind_ = Kind::Object;
    return v;
}

JsonValue JsonValue::generated(std::size_t count, std::function<JsonValue(std::size_t)> element) {
    JsonValue v;
    v.kind_ = Kind::Array;
    v.count_ = count;
    v.generate_ = std::make_shared<std::function<JsonValue(std::size_t)> const>(std::move(element));
    return v;
}

JsonValue const* JsonValue::find(std::string const& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return &items_[i];
    return nullptr;
}

JsonValue& JsonValue::add(std::string name, JsonValue value) {
    names_.push_back(std::move(name));
    items_.push_back(std::move(value));
    return *this;
}

JsonValue& JsonValue::push(JsonValue value) {
    items_.push_back(std::move(value));
    return *this;
}

namespace {

using Sink = std::function<void(std::string const&)>;

bool container(JsonValue const& v) {
    return v.kind() == JsonValue::Kind::Array || v.kind() == JsonValue::Kind::Object;
}

// Whether a container holds only scalars and empty containers (a generated
// array counts as holding records).
bool flat(JsonValue const& v) {
    if (v.kind() == JsonValue::Kind::Array && v.size() != v.items().size()) return false;
    for (JsonValue const& item : v.items())
        if (container(item) && item.size() > 0) return false;
    return true;
}

void write(std::string& out, JsonValue const& v, int indent, Sink const* sink) {
    switch (v.kind()) {
        case JsonValue::Kind::Null: out += "null"; return;
        case JsonValue::Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
        case JsonValue::Kind::Whole: out += json_number(v.as_number()); return;
        case JsonValue::Kind::Number: out += probability_text(v.as_number(), v.digits()); return;
        case JsonValue::Kind::Text: out += json_string(v.as_text()); return;
        case JsonValue::Kind::Array:
        case JsonValue::Kind::Object: break;
    }
    const bool object = v.kind() == JsonValue::Kind::Object;
    const char open = object ? '{' : '[', close = object ? '}' : ']';
    const std::size_t count = v.size();
    out += open;
    if (count == 0) {
        out += close;
        return;
    }
    const bool one_line = flat(v);
    const bool generated = count != v.items().size();
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    for (std::size_t i = 0; i < count; ++i) {
        if (one_line) {
            if (i > 0) out += ", ";
        } else {
            out += i > 0 ? ",\n" : "\n";
            out += inner;
        }
        if (object) out += json_string(v.names()[i]) + ": ";
        if (generated) {
            write(out, v.element(i), indent + 2, sink);
            if (sink) {
                (*sink)(out);
                out.clear();
            }
        } else {
            write(out, v.items()[i], indent + 2, sink);
        }
    }
    if (!one_line) out += "\n" + std::string(static_cast<std::size_t>(indent), ' ');
    out += close;
}

}  // namespace

std::string write_json(JsonValue const& value) { return write_json(value, 0); }

std::string write_json(JsonValue const& value, int indent) {
    std::string out;
    write(out, value, indent, nullptr);
    return out;
}

void write_json(JsonValue const& value, Sink const& sink) {
    std::string out;
    write(out, value, 0, &sink);
    if (!out.empty()) sink(out);
}

}  // namespace text
