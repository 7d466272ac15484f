// A JSON reader: enough of RFC 8259 to validate the tool's JSON and walk
// it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Each program uses a part of the harness; the rest is not a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace {

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    bool boolean = false;
    std::string string;
    std::vector<Json> items;
    struct Member;  // a name and its value, complete once Json is
    std::vector<Member> members;
    Json const* get(std::string const& key) const;
};

struct Json::Member {
    std::string first;
    Json second;
};

Json const* Json::get(std::string const& key) const {
    for (auto const& m : members)
        if (m.first == key) return &m.second;
    return nullptr;
}

class JsonReader {
public:
    explicit JsonReader(std::string const& text) : s_(text) {}
    bool read(Json& out, std::string* error) {
        if (!value(out) || (skip(), pos_ != s_.size())) {
            *error = "malformed JSON near offset " + std::to_string(pos_);
            return false;
        }
        return true;
    }

private:
    void skip() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\r' || s_[pos_] == '\t'))
            ++pos_;
    }
    bool literal(char const* word) {
        const std::size_t n = std::char_traits<char>::length(word);
        if (s_.compare(pos_, n, word) != 0) return false;
        pos_ += n;
        return true;
    }
    bool string(std::string& out) {
        if (pos_ >= s_.size() || s_[pos_] != '"') return false;
        ++pos_;
        while (pos_ < s_.size() && s_[pos_] != '"') {
            const unsigned char c = s_[pos_];
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++pos_ >= s_.size()) return false;
                const char e = s_[pos_];
                if (e == 'u') {
                    if (pos_ + 4 >= s_.size()) return false;
                    for (int i = 1; i <= 4; ++i)
                        if (!std::isxdigit(static_cast<unsigned char>(s_[pos_ + i]))) return false;
                    out += '?';
                    pos_ += 4;
                } else if (std::string("\"\\/bfnrt").find(e) != std::string::npos) {
                    out += e;
                } else {
                    return false;
                }
            } else {
                out += static_cast<char>(c);
            }
            ++pos_;
        }
        if (pos_ >= s_.size()) return false;
        ++pos_;
        return true;
    }
    bool number(double& out) {
        // -? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?
        const std::size_t start = pos_;
        auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            return pos_ > from;
        };
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '0') {
            ++pos_;
        } else if (!digits()) {
            return false;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (!digits()) return false;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digits()) return false;
        }
        out = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }
    bool value(Json& out) {
        skip();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '{') {
            out.kind = Json::Object;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
            for (;;) {
                skip();
                std::string key;
                if (!string(key)) return false;
                skip();
                if (pos_ >= s_.size() || s_[pos_++] != ':') return false;
                Json v;
                if (!value(v)) return false;
                out.members.push_back({key, std::move(v)});
                skip();
                if (pos_ >= s_.size()) return false;
                if (s_[pos_] == ',') { ++pos_; continue; }
                if (s_[pos_] == '}') return ++pos_, true;
                return false;
            }
        }
        if (c == '[') {
            out.kind = Json::Array;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
            for (;;) {
                Json v;
                if (!value(v)) return false;
                out.items.push_back(std::move(v));
                skip();
                if (pos_ >= s_.size()) return false;
                if (s_[pos_] == ',') { ++pos_; continue; }
                if (s_[pos_] == ']') return ++pos_, true;
                return false;
            }
        }
        if (c == '"') return out.kind = Json::String, string(out.string);
        if (literal("true")) return out.kind = Json::Bool, out.boolean = true, true;
        if (literal("false")) return out.kind = Json::Bool, true;
        if (literal("null")) return out.kind = Json::Null, true;
        out.kind = Json::Number;
        return number(out.number);
    }

    std::string const& s_;
    std::size_t pos_ = 0;
};

// The document of a command's JSON output (a failed expectation when it does
// not parse), and a member's string or number ("<missing key>", NaN).
Json json_of(std::string const& text) {
    Json doc;
    std::string error;
    EXPECT_TRUE(JsonReader(text).read(doc, &error)) << error << "\n" << text;
    return doc;
}

std::string string_at(Json const& j, std::string const& key) {
    Json const* v = j.get(key);
    return v && v->kind == Json::String ? v->string : "<missing " + key + ">";
}

double number_at(Json const& j, std::string const& key) {
    Json const* v = j.get(key);
    return v && v->kind == Json::Number ? v->number : NAN;
}

}  // namespace

#pragma GCC diagnostic pop
