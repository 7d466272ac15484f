// Every text of the tool's plots lies inside its SVG's view box, measured
// with DejaVu Sans' own advance widths (the plots' first face), regular and
// bold: tests/data/font_widths.txt, written by tools/make_font_widths.py
// from the font's tables. The captions are the long texts: the model in
// words, longest under the remaining-lot model, in every figure of oc,
// compare, the report and scheme.
#include <map>

#include "cli_harness.h"
#include "reference_data.h"

namespace {

#ifndef _WIN32

bool skip_without_tool() { return TOOL.empty(); }

struct Widths {
    std::map<int, double> regular, bold;
};

Widths font_widths() {
    Widths w;
    for (auto const& row : reference::read_rows("font_widths.txt")) {
        w.regular[static_cast<int>(row[0])] = row[1];
        w.bold[static_cast<int>(row[0])] = row[2];
    }
    return w;
}

std::string attribute(std::string const& tag, std::string const& name) {
    const std::string key = " " + name + "=\"";
    const auto at = tag.find(key);
    if (at == std::string::npos) return {};
    const auto from = at + key.size();
    return tag.substr(from, tag.find('"', from) - from);
}

std::string unescaped(std::string const& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            const auto end = text.find(';', i);
            const std::string entity = text.substr(i, end - i + 1);
            out += entity == "&amp;" ? "&" : entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : "\"";
            i = end;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The width in em of a text: a character outside ASCII (a UTF-8 sequence) is
// taken as 1 em, wider than any of the face's symbols the plots use.
double width_em(std::string const& text, std::map<int, double> const& table) {
    double w = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            auto at = table.find(c);
            w += at == table.end() ? 1.0 : at->second;
        } else if ((c & 0xC0) != 0x80) {
            w += 1.0;
        }
    }
    return w;
}

// Every <text> of every <svg> in the page: its horizontal extent by its
// anchor, within [0, the view box's width]. A rotated text (the y axis's
// label) is left out: it runs along the height.
void expect_texts_inside(std::string const& page, std::string const& what, Widths const& widths, int* checked) {
    double box = 0;
    std::string group_size = "12";
    std::size_t at = 0;
    while ((at = page.find('<', at)) != std::string::npos) {
        const auto close = page.find('>', at);
        const std::string tag = page.substr(at, close - at + 1);
        if (tag.rfind("<svg", 0) == 0) {
            std::istringstream view(attribute(tag, "viewBox"));
            double x0, y0, w, h;
            if (view >> x0 >> y0 >> w >> h) box = w;
        } else if (tag.rfind("<g", 0) == 0 && !attribute(tag, "font-size").empty()) {
            group_size = attribute(tag, "font-size");
        } else if (tag.rfind("<text", 0) == 0 && attribute(tag, "transform").empty()) {
            const auto end = page.find("</text>", close);
            const std::string content = unescaped(page.substr(close + 1, end - close - 1));
            const std::string size_text = attribute(tag, "font-size");
            const double size = std::stod(size_text.empty() ? group_size : size_text);
            const bool bold = attribute(tag, "font-weight") == "bold";
            const double w = size * width_em(content, bold ? widths.bold : widths.regular);
            const double x = std::stod(attribute(tag, "x").empty() ? "0" : attribute(tag, "x"));
            const std::string anchor = attribute(tag, "text-anchor");
            const double left = anchor == "middle" ? x - w / 2 : anchor == "end" ? x - w : x;
            EXPECT_GE(left, 0.0) << what << ": '" << content << "' (" << w << " px wide)";
            EXPECT_LE(left + w, box) << what << ": '" << content << "' (" << w << " px wide, box " << box << ")";
            ++*checked;
        }
        at = close;
    }
}

TEST(PlotText, EveryTextLiesInsideTheViewBox) {
    if (skip_without_tool()) GTEST_SKIP();
    const Widths widths = font_widths();
    ASSERT_EQ(widths.regular.size(), 95u);
    const std::vector<std::string> commands = {
        "oc 1 4 4 50 100 --lot 1000 --second-sample remaining --svg -",
        "oc 1 4 4 50 100 --lot 1000 --second-sample remaining --curve asn --svg -",
        "oc 1 4 4 50 100 --lot 1000 --second-sample remaining --curve aoq --svg -",
        "oc 1 4 4 50 100 --lot 1000 --second-sample remaining --curve ati --svg -",
        "oc 1 4 4 50 100 --lot 1000 --svg -",
        "oc 1 4 4 50 100 --rectify 2000 --curve aoq --svg -",
        "oc 1 4 4 50 100 --nonconformities --rectify 2000 --svg -",
        "compare 1,4,4,50,100 80,2 --lot 1000 --second-sample remaining --asn --svg -",
        "report 1 4 4 50 100 --lot 1000 --second-sample remaining --html -",
        "report --standard 1200:II:25 --rectify 1200 --html -",
        "scheme --lot-size 1200 --aql 1.0 --svg -",
    };
    for (std::string const& c : commands) {
        const ToolRun r = run_tool(words(c));
        ASSERT_EQ(r.exit_code, 0) << c << "\n" << r.err;
        int checked = 0;
        expect_texts_inside(r.out, c, widths, &checked);
        EXPECT_GE(checked, 10) << c;
    }
}

#endif

}  // namespace
