#include "render/field_table.h"

#include <vector>

#include "text/table.h"

namespace render {

using text::Field;

std::string field_table_text(text::FieldRows const& rows, int digits) {
    std::vector<std::vector<std::string>> cells(1);
    for (Field const& f : rows.fields)
        if (f.shows_in(text::IN_TEXT)) cells[0].emplace_back(f.heading);
    for (std::vector<double> const& row : rows.rows) {
        cells.emplace_back();
        for (std::size_t i = 0; i < rows.fields.size(); ++i)
            if (rows.fields[i].shows_in(text::IN_TEXT)) cells.back().push_back(text::field_text(rows.fields[i], row[i], digits));
    }
    return text::aligned_table(cells);
}

std::string field_table_csv(text::FieldRows const& rows, int digits) {
    std::string out;
    bool first = true;
    for (Field const& f : rows.fields)
        if (f.shows_in(text::IN_CSV)) {
            out += (first ? "" : ",") + std::string(f.name);
            first = false;
        }
    out += "\n";
    for (std::vector<double> const& row : rows.rows) {
        first = true;
        for (std::size_t i = 0; i < rows.fields.size(); ++i)
            if (rows.fields[i].shows_in(text::IN_CSV)) {
                if (!first) out += ",";
                out += text::field_csv(rows.fields[i], row[i], digits);
                first = false;
            }
        out += "\n";
    }
    return out;
}

}  // namespace render
