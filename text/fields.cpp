#include "text/fields.h"

#include "text/numbers.h"

namespace text {

JsonValue field_value(Field const& field, double value, int digits) {
    if (field.kind == FieldKind::Count) return JsonValue::whole(value);
    return JsonValue::number(value, digits);
}

std::string field_text(Field const& field, double value, int digits) {
    if (field.kind == FieldKind::Count) return shortest(value);
    return probability_text(value, digits);
}

std::string field_csv(Field const& field, double value, int digits) {
    if (field.kind == FieldKind::Count || field.kind == FieldKind::Quality) return shortest(value);
    return probability_text(value, digits);
}

}  // namespace text
