// An XML well-formedness check of the pictures the tool writes, with the
// elements it met, and the check every successful run gets of the pictures
// it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cli_harness/output_text.h"

// Each program uses a part of the harness; the rest is not a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string parent_id;  // id of the nearest enclosing element that has one
};

// Checks the XML 1.0 well-formedness rules the picture can break: one root,
// matched and nested tags, quoted and unique attributes, known entities,
// no '<' or bare '&' in text, no control byte but tab, LF and CR anywhere.
// Returns the elements in document order.
bool check_xml(std::string const& s, std::vector<XmlElement>* elements, std::string* error) {
    for (std::size_t k = 0; k < s.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", c);
            *error = std::string("a control byte ") + hex + " at offset " + std::to_string(k);
            return false;
        }
    }
    std::size_t i = 0;
    std::vector<std::pair<std::string, std::string>> open;  // name, id in force
    int roots = 0;
    auto fail = [&](std::string const& why) {
        *error = why + " at offset " + std::to_string(i);
        return false;
    };
    auto name_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
    };
    auto entity_ok = [&](std::size_t at) {
        static char const* const named[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
        for (char const* e : named)
            if (s.compare(at, std::char_traits<char>::length(e), e) == 0) return true;
        if (s.compare(at, 2, "&#") == 0) {
            std::size_t j = at + 2;
            const bool hex = j < s.size() && s[j] == 'x';
            if (hex) ++j;
            const std::size_t from = j;
            while (j < s.size() && (hex ? std::isxdigit(static_cast<unsigned char>(s[j]))
                                        : std::isdigit(static_cast<unsigned char>(s[j]))))
                ++j;
            return j > from && j < s.size() && s[j] == ';';
        }
        return false;
    };
    if (s.compare(0, 5, "<?xml") == 0) {
        i = s.find("?>");
        if (i == std::string::npos) return fail("unterminated declaration");
        i += 2;
    }
    while (i < s.size()) {
        if (s[i] != '<') {
            if (s[i] == '&' && !entity_ok(i)) return fail("bad entity");
            if (open.empty() && !std::isspace(static_cast<unsigned char>(s[i]))) return fail("text outside the root");
            ++i;
            continue;
        }
        if (s.compare(i, 4, "<!--") == 0) {
            const auto end = s.find("-->", i + 4);
            if (end == std::string::npos) return fail("unterminated comment");
            i = end + 3;
            continue;
        }
        if (s.compare(i, 2, "</") == 0) {
            std::size_t j = i + 2;
            while (j < s.size() && name_char(s[j])) ++j;
            const std::string name = s.substr(i + 2, j - i - 2);
            while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size() || s[j] != '>') return fail("bad end tag");
            if (open.empty() || open.back().first != name) return fail("mismatched end tag </" + name + ">");
            open.pop_back();
            i = j + 1;
            continue;
        }
        // A start tag or an empty-element tag.
        std::size_t j = i + 1;
        while (j < s.size() && name_char(s[j])) ++j;
        XmlElement e;
        e.name = s.substr(i + 1, j - i - 1);
        if (e.name.empty()) return fail("bad tag");
        bool empty = false;
        for (;;) {
            const std::size_t before = j;
            while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size()) return fail("unterminated tag");
            if (s[j] == '>') { ++j; break; }
            if (s.compare(j, 2, "/>") == 0) { j += 2; empty = true; break; }
            if (j == before) return fail("attributes must be separated by blanks");
            const std::size_t from = j;
            while (j < s.size() && name_char(s[j])) ++j;
            const std::string attribute = s.substr(from, j - from);
            if (attribute.empty() || j >= s.size() || s[j] != '=') return fail("bad attribute");
            ++j;
            if (j >= s.size() || (s[j] != '"' && s[j] != '\'')) return fail("unquoted attribute value");
            const char quote = s[j++];
            const std::size_t value_start = j;
            while (j < s.size() && s[j] != quote) {
                if (s[j] == '<') return fail("'<' in an attribute value");
                if (s[j] == '&' && !entity_ok(j)) return fail("bad entity in an attribute");
                ++j;
            }
            if (j >= s.size()) return fail("unterminated attribute value");
            if (e.attributes.count(attribute)) return fail("repeated attribute " + attribute);
            e.attributes[attribute] = s.substr(value_start, j - value_start);
            ++j;
        }
        if (open.empty() && ++roots > 1) return fail("a second root element");
        e.parent_id = open.empty() ? "" : open.back().second;
        const std::string id = e.attributes.count("id") ? e.attributes["id"] : e.parent_id;
        if (!empty) open.emplace_back(e.name, id);
        elements->push_back(std::move(e));
        i = j;
    }
    if (!open.empty()) return fail("unclosed element <" + open.back().first + ">");
    if (roots != 1) return fail("no root element");
    return true;
}

// Every picture a successful run wrote is well-formed XML: the file of each
// --svg FILE, and each <svg> element of the page of --html FILE. Run after
// every run_tool, so that no test writes a picture unchecked.
void expect_pictures_well_formed(std::vector<std::string> const& args, std::string const& cwd) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const bool svg = args[i] == "--svg", html = args[i] == "--html";
        if ((!svg && !html) || args[i + 1] == "-" || args[i + 1].empty()) continue;
        const std::string path = args[i + 1][0] == '/' ? args[i + 1] : cwd + "/" + args[i + 1];
#ifndef _WIN32
        // Only a regular file (a symbolic link to one) is read back: never a
        // FIFO or a device the test made.
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
#endif
        const std::string text = read_file(path);
        if (text.empty()) continue;
        std::vector<std::string> pictures;
        if (svg) pictures.push_back(text);
        for (std::size_t at = 0; html && (at = text.find("<svg", at)) != std::string::npos;) {
            const std::size_t end = text.find("</svg>", at);
            if (end == std::string::npos) break;
            pictures.push_back(text.substr(at, end + 6 - at));
            at = end;
        }
        for (std::string const& picture : pictures) {
            std::vector<XmlElement> elements;
            std::string error;
            EXPECT_TRUE(check_xml(picture, &elements, &error)) << path << ": " << error;
        }
    }
}

}  // namespace

#pragma GCC diagnostic pop
