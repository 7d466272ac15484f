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

JsonValue rows_value(FieldRows const& rows, int digits) {
    JsonValue list = JsonValue::array();
    for (std::vector<double> const& row : rows.rows) {
        JsonValue object = JsonValue::object();
        for (std::size_t i = 0; i < rows.fields.size() && i < row.size(); ++i)
            if (rows.fields[i].shows_in(IN_JSON))
                object.add(std::string(rows.fields[i].name), field_value(rows.fields[i], row[i], digits));
        list.push(std::move(object));
    }
    return list;
}

}  // namespace text
