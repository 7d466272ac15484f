#include "answers/option_values.h"

namespace answers {

std::string count_values(CountRange range) {
    return "a whole number from " + text::shortest(range.low) + " to " + text::shortest(range.high);
}

std::string option_word(std::string_view field) {
    std::string word = "--";
    for (char c : field) word += c == '_' ? '-' : c;
    return word;
}

}  // namespace answers
