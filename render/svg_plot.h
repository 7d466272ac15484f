// A line plot as an SVG picture: a title and a subtitle, axes from zero with
// ticks, labels and grid lines, one or more labelled series, marked points
// with dashed guides to the axes, and a legend underneath. Plain records in,
// one string out; what the curves mean is the caller's affair (render/curve_pictures.h).
#pragma once

#include <string>
#include <vector>

namespace render {

struct PlotPoint {
    double x;
    double y;
};

// A curve drawn as a polyline; id names the element (e.g. "oc-curve").
struct PlotSeries {
    std::string id;
    std::string label;   // in the legend; none when empty
    std::string colour;  // e.g. "#1f5fbf"
    std::vector<PlotPoint> points;
    bool dashed = false;
};

// Where a marked point's label goes: right or left of the point, above or
// below it, wherever it hides the least of the curves and of the labels
// before it; Above tries centred above the point first (a peak's label).
enum class LabelPlace { Beside, Above };

// A marked point: a dot, a short label beside it, and dashed guides across to
// the y axis and down to the x axis. id names the group that holds them.
struct PlotMarker {
    std::string id;
    double x;
    double y;
    std::string label;
    std::string colour;
    LabelPlace place = LabelPlace::Beside;
};

// A line of the legend under the plot: a dot (a marker's) or a short line (a
// series') in the given colour, then the text.
struct LegendLine {
    std::string text;
    std::string colour;
    bool line = false;
    bool dashed = false;
};

struct PlotAxis {
    std::string title;
    double max = 1;         // the axis runs from 0 to max
    bool whole = false;     // whole numbers only: no ticks between them
    bool round_up = false;  // extend max to the next tick
};

struct Plot {
    std::string id;           // of the <svg> element; none when empty
    std::string description;  // the <title> element, for screen readers and tooltips
    std::string title;
    std::string subtitle;
    PlotAxis x;
    PlotAxis y;
    std::vector<PlotSeries> series;
    std::vector<PlotMarker> markers;
    std::vector<LegendLine> legend;
    // A file of its own starts with the XML declaration; a picture inside an
    // HTML page has none.
    bool standalone = true;
};

std::string render_plot_svg(Plot const& plot);

// Several plots one above the other in one picture (each plot's own
// standalone flag is ignored).
std::string render_stacked_svg(std::vector<Plot> const& plots, std::string const& description, bool standalone);

// Text for XML content and attribute values.
std::string xml_escape(std::string const& text);

}  // namespace render
