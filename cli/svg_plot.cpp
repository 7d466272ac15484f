#include "cli/svg_plot.h"

#include <cmath>
#include <cstdio>

#include "cli/format.h"

namespace cli {

namespace {

// Canvas and plot area, in SVG user units (pixels).
constexpr double WIDTH = 820, HEIGHT = 630;
constexpr double LEFT = 90, RIGHT = 790, TOP = 84, BOTTOM = 494;

std::string escape(std::string_view text) {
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

std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

// A value for a label: four significant digits, no trailing zeros.
std::string label_value(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", v);
    return buffer;
}

// A tick step of 1, 2, 2.5 or 5 times a power of ten, as a ratio of whole
// numbers, so that i * step prints as its short decimal.
struct Step {
    double numerator;
    double denominator;
    double value() const { return numerator / denominator; }
};
Step tick_step(double range, int at_most, bool whole) {
    double raw = range / at_most;
    if (whole && raw < 1) raw = 1;  // whole numbers of defectives: no ticks between them
    const int e = static_cast<int>(std::floor(std::log10(raw)));
    double power = 1;
    for (int i = 0; i < std::abs(e); ++i) power *= 10;
    static constexpr double mantissas[] = {1, 2, 2.5, 5, 10};
    for (double m : mantissas) {
        // m * 10^e written as (m * 10) * 10^e / 10 keeps 2.5 whole.
        const Step s = e >= 0 ? Step{m * 10 * power, 10} : Step{m * 10, 10 * power};
        if (s.value() >= raw * (1 - 1e-12)) return s;
    }
    return e >= 0 ? Step{100 * power, 10} : Step{100, 10 * power};
}

}  // namespace

std::string render_oc_svg(OcPlan const& plan, OcCurve const& curve) {
    const double x_max = curve.x_max > 0 ? curve.x_max : 1;
    auto sx = [&](double x) { return LEFT + (RIGHT - LEFT) * (x / x_max); };
    auto sy = [&](double pa) { return BOTTOM - (BOTTOM - TOP) * pa; };
    const char* q = plan.quality();

    std::string s;
    s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(WIDTH) + "\" height=\"" + num(HEIGHT) +
         "\" viewBox=\"0 0 " + num(WIDTH) + " " + num(HEIGHT) +
         "\" font-family=\"DejaVu Sans, Helvetica, Arial, sans-serif\">\n";
    s += "<title>" + escape("OC curve of the double-sampling plan " + plan.text()) + "</title>\n";
    s += "<rect x=\"0\" y=\"0\" width=\"" + num(WIDTH) + "\" height=\"" + num(HEIGHT) + "\" fill=\"white\"/>\n";

    // Title: the plan, and the model underneath.
    s += "<text id=\"title\" x=\"" + num(WIDTH / 2) +
         "\" y=\"32\" text-anchor=\"middle\" font-size=\"18\" font-weight=\"bold\">" +
         escape("OC curve of the plan c1 = " + shortest(plan.c1) + ", r1 = " + shortest(plan.r1) + ", c2 = " +
                shortest(plan.c2) + ", n1 = " + shortest(plan.n1) + ", n2 = " + shortest(plan.n2)) +
         "</text>\n";
    const std::string subtitle =
        plan.lot ? "lot-size model: a lot of N = " + shortest(plan.N) + " items holding D defectives"
                 : "binomial model: every item defective with probability p";
    s += "<text x=\"" + num(WIDTH / 2) + "\" y=\"56\" text-anchor=\"middle\" font-size=\"13\" fill=\"#444\">" +
         escape(subtitle) + "</text>\n";

    // Grid lines and ticks.
    s += "<g id=\"grid\" stroke=\"#dddddd\" stroke-width=\"1\">\n";
    const Step xs = tick_step(x_max, 10, plan.lot);
    const int x_ticks = static_cast<int>(std::floor(x_max / xs.value() * (1 + 1e-12)));
    for (int i = 0; i <= x_ticks; ++i) {
        const double x = sx((i * xs.numerator) / xs.denominator);
        s += "<line x1=\"" + num(x) + "\" y1=\"" + num(TOP) + "\" x2=\"" + num(x) + "\" y2=\"" + num(BOTTOM) +
             "\"/>\n";
    }
    for (int i = 0; i <= 10; ++i) {
        const double y = sy(i / 10.0);
        s += "<line x1=\"" + num(LEFT) + "\" y1=\"" + num(y) + "\" x2=\"" + num(RIGHT) + "\" y2=\"" + num(y) +
             "\"/>\n";
    }
    s += "</g>\n";

    s += "<g id=\"axes\" stroke=\"black\" stroke-width=\"1.2\">\n";
    s += "<line x1=\"" + num(LEFT) + "\" y1=\"" + num(BOTTOM) + "\" x2=\"" + num(RIGHT) + "\" y2=\"" +
         num(BOTTOM) + "\"/>\n";
    s += "<line x1=\"" + num(LEFT) + "\" y1=\"" + num(BOTTOM) + "\" x2=\"" + num(LEFT) + "\" y2=\"" + num(TOP) +
         "\"/>\n";
    for (int i = 0; i <= x_ticks; ++i) {
        const double x = sx((i * xs.numerator) / xs.denominator);
        s += "<line x1=\"" + num(x) + "\" y1=\"" + num(BOTTOM) + "\" x2=\"" + num(x) + "\" y2=\"" +
             num(BOTTOM + 6) + "\"/>\n";
    }
    for (int i = 0; i <= 10; ++i) {
        const double y = sy(i / 10.0);
        s += "<line x1=\"" + num(LEFT - 6) + "\" y1=\"" + num(y) + "\" x2=\"" + num(LEFT) + "\" y2=\"" + num(y) +
             "\"/>\n";
    }
    s += "</g>\n";

    s += "<g id=\"tick-labels\" font-size=\"12\" fill=\"black\">\n";
    for (int i = 0; i <= x_ticks; ++i) {
        const double v = (i * xs.numerator) / xs.denominator;
        s += "<text x=\"" + num(sx(v)) + "\" y=\"" + num(BOTTOM + 22) + "\" text-anchor=\"middle\">" +
             escape(shortest(v)) + "</text>\n";
    }
    for (int i = 0; i <= 10; ++i) {
        s += "<text x=\"" + num(LEFT - 10) + "\" y=\"" + num(sy(i / 10.0) + 4) + "\" text-anchor=\"end\">" +
             shortest(i / 10.0) + "</text>\n";
    }
    s += "</g>\n";

    // Axis titles.
    const std::string x_title = plan.lot ? "number of defectives in the lot, D" : "proportion defective, p";
    s += "<text id=\"x-label\" x=\"" + num((LEFT + RIGHT) / 2) + "\" y=\"" + num(BOTTOM + 50) +
         "\" text-anchor=\"middle\" font-size=\"14\">" + escape(x_title) + "</text>\n";
    s += "<text id=\"y-label\" transform=\"translate(" + num(LEFT - 58) + " " + num((TOP + BOTTOM) / 2) +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"14\">probability of acceptance, P(accept)</text>\n";

    // The curve.
    s += "<polyline id=\"oc-curve\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2.2\" "
         "stroke-linejoin=\"round\" points=\"";
    bool first = true;
    for (OcPoint const& p : curve.fine) {
        if (p.x > x_max) break;
        if (!first) s += ' ';
        first = false;
        s += num(sx(p.x)) + "," + num(sy(p.pa));
    }
    s += "\"/>\n";

    // The two risk points: a dashed guide across to the P(accept) axis and
    // down to the quality axis, a marker, and a short label with the p (or
    // D); the legend under the axis title says which point is which.
    auto mark = [&](RiskPoint const& r, char const* id, char const* colour, bool producer) {
        if (r.x > x_max) return;
        const double px = sx(r.x), py = sy(r.pa);
        const std::string label = std::string(q) + " = " + (plan.lot ? shortest(r.x) : label_value(r.x));
        const double width = 7.5 * static_cast<double>(label.size());  // bold 13 px, generously
        s += "<g id=\"" + std::string(id) + "\">\n";
        s += "<polyline fill=\"none\" stroke=\"" + std::string(colour) +
             "\" stroke-width=\"1.2\" stroke-dasharray=\"5 4\" points=\"" + num(LEFT) + "," + num(py) + " " +
             num(px) + "," + num(py) + " " + num(px) + "," + num(BOTTOM) + "\"/>\n";
        s += "<circle cx=\"" + num(px) + "\" cy=\"" + num(py) + "\" r=\"5.5\" fill=\"" + colour +
             "\" stroke=\"white\" stroke-width=\"1.5\"/>\n";
        // The curve falls from left to right, so above and to the right of a
        // point it lies lower, and below and to the left of it higher: the
        // label goes right and above, or else left and below (the consumer's
        // point), or left and above.
        double tx = px + 9, ty = py - 9;
        std::string anchor = "start";
        if (tx + width > RIGHT) {
            anchor = "end";
            tx = px - 9;
            if (!producer && py + 20 <= BOTTOM - 3) ty = py + 20;
        }
        s += "<text x=\"" + num(tx) + "\" y=\"" + num(ty) + "\" text-anchor=\"" + anchor +
             "\" font-size=\"13\" font-weight=\"bold\" fill=\"" + colour +
             "\" stroke=\"white\" stroke-width=\"4\" stroke-linejoin=\"round\" paint-order=\"stroke\">" +
             escape(label) + "</text>\n";
        s += "</g>\n";
    };
    mark(curve.producer, "risk-point-95", "#1e8449", true);
    mark(curve.consumer, "risk-point-10", "#c0392b", false);

    // Legend.
    std::string producer_text, consumer_text;
    if (plan.lot) {
        producer_text = "producer's risk point: P(accept) \u2265 0.95 up to D = " + shortest(curve.producer.x);
        consumer_text = "consumer's risk point: P(accept) \u2264 0.10 from D = " + shortest(curve.consumer.x);
    } else {
        producer_text = "producer's risk point: P(accept) = 0.95 at p = " + label_value(curve.producer.x);
        consumer_text = "consumer's risk point: P(accept) = 0.10 at p = " + label_value(curve.consumer.x);
    }
    if (curve.producer.x > x_max) producer_text += " (beyond the plotted range)";
    if (curve.consumer.x > x_max) consumer_text += " (beyond the plotted range)";
    s += "<g id=\"legend\" font-size=\"13\">\n";
    const double ly = BOTTOM + 84;
    s += "<circle cx=\"" + num(LEFT + 6) + "\" cy=\"" + num(ly - 4) + "\" r=\"5\" fill=\"#1e8449\"/>\n";
    s += "<text x=\"" + num(LEFT + 18) + "\" y=\"" + num(ly) + "\">" + escape(producer_text) + "</text>\n";
    s += "<circle cx=\"" + num(LEFT + 6) + "\" cy=\"" + num(ly + 18) + "\" r=\"5\" fill=\"#c0392b\"/>\n";
    s += "<text x=\"" + num(LEFT + 18) + "\" y=\"" + num(ly + 22) + "\">" + escape(consumer_text) + "</text>\n";
    s += "</g>\n";

    s += "</svg>\n";
    return s;
}

}  // namespace cli
