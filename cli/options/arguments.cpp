#include "cli/options/arguments.h"
#include "numeric/host_values.h"

namespace cli {

bool looks_like_number(std::string_view word) {
    if (word == ".") return true;
    if (word.empty()) return false;
    // An option starts with "--" or is a single dash and a letter. A dash
    // and a digit or a point is a number as far as the words go ("-1e309"
    // and "-0x1" too, to be refused as numbers); "-inf" and "-nan" are
    // numbers.
    if (word.size() >= 2 && word[0] == '-' && ((word[1] >= '0' && word[1] <= '9') || word[1] == '.')) return true;
    return text::parse_number(word, MISSING_VALUE).ok;
}

ScannedWords scan_words(std::vector<std::string> const& words, std::span<OptionRule const> options) {
    ScannedWords out;
    bool options_ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string const& word = words[i];
        if (options_ended || word.empty() || word[0] != '-' || word == "-" || looks_like_number(word)) {
            out.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        std::string name = word == "-h" ? std::string("--help") : word;
        std::string value;
        bool inline_value = false;
        if (const auto eq = name.find('='); eq != std::string::npos && name.rfind("--", 0) == 0) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inline_value = true;
        }
        OptionRule const* rule = nullptr;
        for (OptionRule const& s : options)
            if (s.name == name) rule = &s;
        if (rule == nullptr) {
            out.error = "unknown option '" + word + "'";
            return out;
        }
        if (rule->takes_value && !inline_value) {
            if (i + 1 >= words.size()) {
                out.error = "option " + name + " needs a value";
                return out;
            }
            value = words[++i];
        } else if (!rule->takes_value && inline_value) {
            out.error = "option " + name + " takes no value";
            return out;
        }
        out.options[name] = value;
    }
    return out;
}

}  // namespace cli
