#include "render/svg_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/decimal_ratio.h"
#include "text/numbers.h"

namespace render {

std::string xml_escape(std::string const& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {

// SVG user units (pixels) of the canvas; the left margin follows the widest
// y tick label.
constexpr double WIDTH = 820;
constexpr double RIGHT = 790, TOP = 84, BOTTOM = 494;
constexpr double LEGEND_TOP = BOTTOM + 84, LEGEND_LINE = 22;
constexpr double CHAR_WIDTH = 7.2;  // a generous width of a 12 px digit

std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

// A tick label in plain decimals (0.0008, 100000), as the step's ratio
// gives it exactly; below 1e-6 (an axis of tiny p, --max 1e-50) the shortest
// decimal, which goes to an exponent ("2e-51") rather than to fifty zeros.
std::string tick_text(double v) {
    if (v != 0 && std::fabs(v) < 1e-6) return text::shortest(v);
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    return error == std::errc() ? std::string(buffer, end) : text::shortest(v);
}

std::string attr(char const* name, std::string const& value) { return std::string(" ") + name + "=\"" + value + "\""; }
std::string attr(char const* name, double value) { return attr(name, num(value)); }

// A tick step of 1, 2, 2.5 or 5 times a power of ten, as a ratio of whole
// numbers, so that i * step prints as its short decimal; no 2.5 between
// whole numbers.
using Step = text::DecimalRatio;
Step tick_step(double range, int at_most, bool whole) {
    double raw = range / at_most;
    if (whole && raw < 1) raw = 1;
    static constexpr double HUNDREDTHS[] = {100, 200, 250, 500};
    static constexpr double WHOLE_UNITS[] = {100, 200, 500};
    if (whole && text::decimal_exponent(raw) == 0) return text::nice_ceiling(raw, WHOLE_UNITS);
    return text::nice_ceiling(raw, HUNDREDTHS);
}

// The ticks of an axis from 0 to max.
struct Ticks {
    Step step;
    int count;  // ticks 0 .. count
};
Ticks ticks_of(PlotAxis const& axis) {
    const double max = axis.max > 0 && std::isfinite(axis.max) ? axis.max : 1;
    const Step step = tick_step(max, 10, axis.whole);
    const double count = max / step.value() * (1 + 1e-12);
    return {step, static_cast<int>(axis.round_up ? std::ceil(max / step.value() * (1 - 1e-12)) : std::floor(count))};
}

// The axis's right (or top) end: its max, or the last tick when rounded up.
double end_of(PlotAxis const& axis, Ticks const& t) {
    if (axis.round_up) return t.step.at(t.count);
    return axis.max > 0 && std::isfinite(axis.max) ? axis.max : 1;
}

// Maps data to the canvas.
struct Frame {
    double left, right, top, bottom;
    double x_max, y_max;
    double sx(double x) const { return left + (right - left) * (x / x_max); }
    double sy(double y) const { return bottom - (bottom - top) * (y / y_max); }
};

std::string polyline_points(Frame const& f, std::vector<PlotPoint> const& points) {
    std::string s;
    for (PlotPoint const& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (!s.empty()) s += ' ';
        s += num(f.sx(p.x)) + "," + num(f.sy(p.y));
    }
    return s;
}

void open_svg(std::string& s, Plot const& plot, double height, double y) {
    if (plot.standalone) s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\"";
    if (!plot.id.empty()) s += attr("id", plot.id);
    if (y > 0) s += attr("y", y);
    s += attr("width", WIDTH) + attr("height", height) + attr("viewBox", "0 0 " + num(WIDTH) + " " + num(height)) +
         " font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
    s += "<title>" + xml_escape(plot.description) + "</title>\n";
    s += "<rect x=\"0\" y=\"0\"" + attr("width", WIDTH) + attr("height", height) + " fill=\"white\"/>\n";
}

// A caption's width in a sans-serif face, estimated at CAPTION_EM of its
// size a character: above the average advance of mixed words and numbers in
// DejaVu Sans, Helvetica and Arial (lowercase letters, digits and blanks
// from 0.28 to 0.64 em, only m and w near 1 em).
constexpr double CAPTION_EM = 0.62;
constexpr double CAPTION_MARGIN = 16;  // left free at each end of the canvas

// The words of text in lines of at most `chars` characters (a longer word
// on a line of its own).
std::vector<std::string> wrap_words(std::string const& text, std::size_t chars) {
    std::vector<std::string> lines(1);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!lines.back().empty() && lines.back().size() + 1 + word.size() > chars) lines.emplace_back();
        if (!lines.back().empty()) lines.back() += ' ';
        lines.back() += word;
        at = end + 1;
    }
    return lines;
}

// The subtitle fitted to the canvas: one line at 13 px when it fits, else
// two lines, smaller where two lines of 13 px are still too long.
void draw_subtitle(std::string& s, std::string const& text) {
    const double room = WIDTH - 2 * CAPTION_MARGIN;
    double size = 13;
    if (!(static_cast<double>(text.size()) * CAPTION_EM * size > room)) {
        s += "<text" + attr("x", WIDTH / 2) + " y=\"56\" text-anchor=\"middle\" font-size=\"13\" fill=\"#444\">" +
             xml_escape(text) + "</text>\n";
        return;
    }
    std::vector<std::string> lines;
    {
        // The fewest characters a line that makes two lines.
        std::size_t chars = static_cast<std::size_t>(room / (CAPTION_EM * size));
        lines = wrap_words(text, chars);
        while (lines.size() > 2 && size > 6) {
            size -= 0.5;
            chars = static_cast<std::size_t>(room / (CAPTION_EM * size));
            lines = wrap_words(text, chars);
        }
        std::size_t longest = 0;
        for (std::string const& l : lines) longest = std::max(longest, l.size());
        if (static_cast<double>(longest) * CAPTION_EM * size > room)
            size = room / (static_cast<double>(longest) * CAPTION_EM);  // one long word
    }
    const double first = lines.size() == 1 ? 56 : 50, step = size + 4;
    for (std::size_t i = 0; i < lines.size(); ++i)
        s += "<text class=\"plot-subtitle\"" + attr("x", WIDTH / 2) + attr("y", first + step * static_cast<double>(i)) +
             " text-anchor=\"middle\"" + attr("font-size", size) + " fill=\"#444\">" + xml_escape(lines[i]) +
             "</text>\n";
}

void draw_titles(std::string& s, Plot const& plot) {
    s += "<text class=\"plot-title\"" + attr("x", WIDTH / 2) +
         " y=\"32\" text-anchor=\"middle\" font-size=\"18\" font-weight=\"bold\">" + xml_escape(plot.title) +
         "</text>\n";
    if (!plot.subtitle.empty()) draw_subtitle(s, plot.subtitle);
}

void draw_grid(std::string& s, Frame const& f, Ticks const& xt, Ticks const& yt) {
    s += "<g class=\"grid\" stroke=\"#dddddd\" stroke-width=\"1\">\n";
    for (int i = 0; i <= xt.count; ++i) {
        const double x = f.sx(xt.step.at(i));
        s += "<line" + attr("x1", x) + attr("y1", f.top) + attr("x2", x) + attr("y2", f.bottom) + "/>\n";
    }
    for (int i = 0; i <= yt.count; ++i) {
        const double y = f.sy(yt.step.at(i));
        s += "<line" + attr("x1", f.left) + attr("y1", y) + attr("x2", f.right) + attr("y2", y) + "/>\n";
    }
    s += "</g>\n";
}

void draw_axes(std::string& s, Plot const& plot, Frame const& f, Ticks const& xt, Ticks const& yt) {
    s += "<g class=\"axes\" stroke=\"black\" stroke-width=\"1.2\">\n";
    s += "<line" + attr("x1", f.left) + attr("y1", f.bottom) + attr("x2", f.right) + attr("y2", f.bottom) + "/>\n";
    s += "<line" + attr("x1", f.left) + attr("y1", f.bottom) + attr("x2", f.left) + attr("y2", f.top) + "/>\n";
    for (int i = 0; i <= xt.count; ++i) {
        const double x = f.sx(xt.step.at(i));
        s += "<line" + attr("x1", x) + attr("y1", f.bottom) + attr("x2", x) + attr("y2", f.bottom + 6) + "/>\n";
    }
    for (int i = 0; i <= yt.count; ++i) {
        const double y = f.sy(yt.step.at(i));
        s += "<line" + attr("x1", f.left - 6) + attr("y1", y) + attr("x2", f.left) + attr("y2", y) + "/>\n";
    }
    s += "</g>\n";

    s += "<g class=\"tick-labels\" font-size=\"12\" fill=\"black\">\n";
    for (int i = 0; i <= xt.count; ++i)
        s += "<text" + attr("x", f.sx(xt.step.at(i))) + attr("y", f.bottom + 22) + " text-anchor=\"middle\">" +
             xml_escape(tick_text(xt.step.at(i))) + "</text>\n";
    for (int i = 0; i <= yt.count; ++i)
        s += "<text" + attr("x", f.left - 10) + attr("y", f.sy(yt.step.at(i)) + 4) + " text-anchor=\"end\">" +
             xml_escape(tick_text(yt.step.at(i))) + "</text>\n";
    s += "</g>\n";

    s += "<text class=\"x-label\"" + attr("x", (f.left + f.right) / 2) + attr("y", f.bottom + 50) +
         " text-anchor=\"middle\" font-size=\"14\">" + xml_escape(plot.x.title) + "</text>\n";
    s += "<text class=\"y-label\" transform=\"translate(" + num(24) + " " + num((f.top + f.bottom) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"14\">" + xml_escape(plot.y.title) + "</text>\n";
}

void draw_series(std::string& s, Plot const& plot, Frame const& f) {
    // Curves stay inside the plot area, whatever their values.
    const std::string clip = (plot.id.empty() ? std::string("plot") : plot.id) + "-area";
    s += "<clipPath" + attr("id", clip) + "><rect" + attr("x", f.left) + attr("y", f.top - 2) +
         attr("width", f.right - f.left) + attr("height", f.bottom - f.top + 4) + "/></clipPath>\n";
    for (PlotSeries const& series : plot.series) {
        s += "<polyline";
        if (!series.id.empty()) s += attr("id", series.id);
        s += " clip-path=\"url(#" + clip + ")\" fill=\"none\"" + attr("stroke", series.colour) +
             " stroke-width=\"2.2\" stroke-linejoin=\"round\"";
        if (series.dashed) s += " stroke-dasharray=\"8 5\"";
        s += attr("points", polyline_points(f, series.points)) + "/>\n";
    }
}

// A marker's label: where it goes, as a text anchor and baseline, and the
// box it covers.
struct Box {
    double x0, y0, x1, y1;
    bool overlaps(Box const& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
struct LabelSpot {
    double x, y;
    char const* anchor;
    Box box;
};

// How much of the drawing a label box would hide: the stretches of curve
// inside it (every curve sampled every 2 px), labels already placed, and any
// part of it outside the plot area.
double covered(Box const& b, Plot const& plot, Frame const& f, std::vector<Box> const& placed) {
    const Box margin{b.x0 - 4, b.y0 - 4, b.x1 + 4, b.y1 + 4};
    double hits = 0;
    for (PlotSeries const& series : plot.series)
        for (std::size_t i = 0; i + 1 < series.points.size(); ++i) {
            const double ax = f.sx(series.points[i].x), ay = f.sy(series.points[i].y);
            const double bx = f.sx(series.points[i + 1].x), by = f.sy(series.points[i + 1].y);
            if (!std::isfinite(ax + ay + bx + by)) continue;
            const int steps = 1 + static_cast<int>(std::hypot(bx - ax, by - ay) / 2);
            for (int k = 0; k < steps; ++k) {
                const double t = static_cast<double>(k) / steps;
                const double x = ax + t * (bx - ax), y = ay + t * (by - ay);
                if (x >= margin.x0 && x <= margin.x1 && y >= margin.y0 && y <= margin.y1) hits += 1;
            }
        }
    for (Box const& o : placed)
        if (b.overlaps(o)) hits += 1000;
    if (b.x0 < f.left || b.x1 > f.right || b.y0 < f.top - 20 || b.y1 > f.bottom) hits += 10000;
    return hits;
}

// Right or left of the point, above or below it (or centred above it for
// LabelPlace::Above), whichever hides the least; ties go to the first.
LabelSpot place_label(Plot const& plot, Frame const& f, PlotMarker const& m, std::vector<Box> const& placed) {
    const double px = f.sx(m.x), py = f.sy(m.y);
    const double w = 7.5 * static_cast<double>(m.label.size());  // bold 13 px, generously
    auto spot = [&](double dx, double dy, char const* anchor) {
        const double x = px + dx, y = py + dy;
        const double x0 = anchor[0] == 's' ? x : anchor[0] == 'e' ? x - w : x - w / 2;
        return LabelSpot{x, y, anchor, {x0, y - 13, x0 + w, y + 3}};
    };
    std::vector<LabelSpot> spots;
    if (m.place == LabelPlace::Above) spots.push_back(spot(0, -12, "middle"));
    for (LabelSpot const& c : {spot(9, -9, "start"), spot(9, 20, "start"), spot(-9, -9, "end"), spot(-9, 20, "end"),
                               spot(12, -26, "start"), spot(-12, -26, "end"), spot(0, -14, "middle")})
        spots.push_back(c);
    LabelSpot best = spots.front();
    double least = covered(best.box, plot, f, placed);
    for (LabelSpot const& c : spots) {
        const double hidden = covered(c.box, plot, f, placed);
        if (hidden < least) {
            least = hidden;
            best = c;
        }
    }
    return best;
}

void draw_marker(std::string& s, Plot const& plot, Frame const& f, PlotMarker const& m, std::vector<Box>* placed) {
    if (!(m.x >= 0 && m.x <= f.x_max && m.y >= 0 && m.y <= f.y_max)) return;
    const double px = f.sx(m.x), py = f.sy(m.y);
    s += "<g" + attr("id", m.id) + ">\n";
    s += "<polyline fill=\"none\"" + attr("stroke", m.colour) + " stroke-width=\"1.2\" stroke-dasharray=\"5 4\"" +
         attr("points", num(f.left) + "," + num(py) + " " + num(px) + "," + num(py) + " " + num(px) + "," +
                            num(f.bottom)) +
         "/>\n";
    s += "<circle" + attr("cx", px) + attr("cy", py) + " r=\"5.5\"" + attr("fill", m.colour) +
         " stroke=\"white\" stroke-width=\"1.5\"/>\n";
    const LabelSpot at = place_label(plot, f, m, *placed);
    placed->push_back(at.box);
    s += "<text" + attr("x", at.x) + attr("y", at.y) + attr("text-anchor", at.anchor) +
         " font-size=\"13\" font-weight=\"bold\"" + attr("fill", m.colour) +
         " stroke=\"white\" stroke-width=\"4\" stroke-linejoin=\"round\" paint-order=\"stroke\">" +
         xml_escape(m.label) + "</text>\n";
    s += "</g>\n";
}

void draw_legend(std::string& s, Plot const& plot, Frame const& f) {
    if (plot.legend.empty()) return;
    s += "<g class=\"legend\" font-size=\"13\">\n";
    for (std::size_t i = 0; i < plot.legend.size(); ++i) {
        LegendLine const& l = plot.legend[i];
        const double y = LEGEND_TOP + LEGEND_LINE * static_cast<double>(i);
        if (l.line) {
            s += "<line" + attr("x1", f.left) + attr("y1", y - 4) + attr("x2", f.left + 24) + attr("y2", y - 4) +
                 attr("stroke", l.colour) + " stroke-width=\"2.6\"" +
                 (l.dashed ? std::string(" stroke-dasharray=\"8 5\"") : std::string()) + "/>\n";
            s += "<text" + attr("x", f.left + 32) + attr("y", y) + ">" + xml_escape(l.text) + "</text>\n";
        } else {
            s += "<circle" + attr("cx", f.left + 6) + attr("cy", y - 4) + " r=\"5\"" + attr("fill", l.colour) + "/>\n";
            s += "<text" + attr("x", f.left + 18) + attr("y", y) + ">" + xml_escape(l.text) + "</text>\n";
        }
    }
    s += "</g>\n";
}

double plot_height(Plot const& plot) {
    if (plot.legend.empty()) return BOTTOM + 70;
    return LEGEND_TOP + LEGEND_LINE * static_cast<double>(plot.legend.size() - 1) + 30;
}

// One plot as an <svg> element; y > 0 places it that far down inside an
// enclosing picture.
std::string render_at(Plot const& plot, double y) {
    const Ticks xt = ticks_of(plot.x), yt = ticks_of(plot.y);
    std::size_t widest = 1;
    for (int i = 0; i <= yt.count; ++i) widest = std::max(widest, tick_text(yt.step.at(i)).size());
    // Room for the rotated axis title (up to x = 34) and the tick labels.
    const double left = std::max(90.0, 50 + CHAR_WIDTH * static_cast<double>(widest));
    const Frame f{left, RIGHT, TOP, BOTTOM, end_of(plot.x, xt), end_of(plot.y, yt)};

    std::string s;
    open_svg(s, plot, plot_height(plot), y);
    draw_titles(s, plot);
    draw_grid(s, f, xt, yt);
    draw_axes(s, plot, f, xt, yt);
    draw_series(s, plot, f);
    std::vector<Box> placed;
    for (PlotMarker const& m : plot.markers) draw_marker(s, plot, f, m, &placed);
    draw_legend(s, plot, f);
    s += "</svg>\n";
    return s;
}

}  // namespace

std::string render_plot_svg(Plot const& plot) { return render_at(plot, 0); }

std::string render_stacked_svg(std::vector<Plot> const& plots, std::string const& description, bool standalone) {
    double height = 0;
    for (Plot const& p : plots) height += plot_height(p);
    std::string s;
    if (standalone) s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\"" + attr("width", WIDTH) + attr("height", height) +
         attr("viewBox", "0 0 " + num(WIDTH) + " " + num(height)) + ">\n";
    s += "<title>" + xml_escape(description) + "</title>\n";
    double y = 0;
    for (Plot p : plots) {
        p.standalone = false;
        s += render_at(p, y);
        y += plot_height(p);
    }
    s += "</svg>\n";
    return s;
}

}  // namespace render
