// A record's members, described once as constant data: each member's field
// (name, kind, unit) and the function that gives its value from the answer,
// or nothing where the record leaves the member out (second_sample outside
// the lot-size model). The JSON tree, and through it the Python dicts and
// the page's objects, are built by walking the list; record_fields gives
// the list itself, for a front end that shows or checks the members.
//
//   constexpr Member<AssessAnswer> MEMBERS[] = {
//       {{"met", FieldKind::Flag, "", ""}, [](AssessAnswer const& a) -> Value { return JsonValue::boolean(...); }},
//   };
//   JsonValue v = record_value(MEMBERS, answer);
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "text/fields.h"
#include "text/json_value.h"

namespace answers {

// A member's value, or nullopt where the record has no such member.
using Value = std::optional<text::JsonValue>;

template <class Answer>
struct Member {
    text::Field field;
    Value (*value)(Answer const& answer);
};

template <class Answer>
text::JsonValue record_value(std::span<Member<Answer> const> members, Answer const& answer) {
    text::JsonValue v = text::JsonValue::object();
    for (Member<Answer> const& m : members)
        if (Value value = m.value(answer)) v.add(std::string(m.field.name), std::move(*value));
    return v;
}

template <class Answer>
std::vector<text::Field> record_fields(std::span<Member<Answer> const> members) {
    std::vector<text::Field> fields;
    for (Member<Answer> const& m : members) fields.push_back(m.field);
    return fields;
}

}  // namespace answers
