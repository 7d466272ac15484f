// Readers of a written plot: its polylines' points, the marks on a curve,
// and the checks of an OC plot.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli_harness/output_text.h"
#include "cli_harness/xml_check.h"

// Each program uses a part of the harness; the rest is not a fault.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"

namespace {

std::vector<std::pair<double, double>> parse_points(std::string const& text) {
    std::vector<std::pair<double, double>> out;
    std::istringstream s(text);
    for (std::string pair; s >> pair;) {
        const auto comma = pair.find(',');
        out.emplace_back(to_double(pair.substr(0, comma)), to_double(pair.substr(comma + 1)));
    }
    return out;
}

double distance_to_polyline(double x, double y, std::vector<std::pair<double, double>> const& line) {
    double best = INFINITY;
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const auto [ax, ay] = line[k];
        const auto [bx, by] = line[k + 1];
        const double dx = bx - ax, dy = by - ay;
        const double len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    return best;
}

// Reads a written plot: well-formed XML with an <svg> root. Returns its
// elements (empty after a failure).
std::vector<XmlElement> svg_elements(std::string const& path) {
    std::vector<XmlElement> elements;
    EXPECT_TRUE(file_exists(path)) << path;
    std::string error;
    if (!check_xml(read_file(path), &elements, &error)) {
        ADD_FAILURE() << path << ": " << error;
        return {};
    }
    EXPECT_FALSE(elements.empty());
    if (!elements.empty()) {
        EXPECT_EQ(elements.front().name, "svg");
    }
    return elements;
}

// The points of the polyline with the given id (empty when there is none).
std::vector<std::pair<double, double>> polyline_of(std::vector<XmlElement> const& elements, std::string const& id) {
    for (auto const& e : elements)
        if (e.attributes.count("id") && e.attributes.at("id") == id) return parse_points(e.attributes.at("points"));
    return {};
}

// The centre of the one circle of each marked point's group, which must lie
// on the curve.
std::vector<std::pair<double, double>> marks_on(std::vector<XmlElement> const& elements,
                                                std::vector<std::pair<double, double>> const& curve,
                                                std::vector<std::string> const& ids) {
    std::vector<std::pair<double, double>> centres;
    for (std::string const& id : ids) {
        int circles = 0;
        for (auto const& e : elements)
            if (e.parent_id == id && e.name == "circle") {
                ++circles;
                const double cx = to_double(e.attributes.at("cx")), cy = to_double(e.attributes.at("cy"));
                EXPECT_LT(distance_to_polyline(cx, cy, curve), 2.0) << id << " is not on the curve";
                centres.emplace_back(cx, cy);
            }
        EXPECT_EQ(circles, 1) << id;
    }
    return centres;
}

// Checks a written OC plot: a curve of many points, and both risk points
// marked on it (a circle each, lying on the curve) and labelled.
void expect_oc_svg(std::string const& path, std::string const& quality) {
    const auto elements = svg_elements(path);
    const auto curve = polyline_of(elements, "oc-curve");
    ASSERT_GE(curve.size(), 20u) << "the curve";
    marks_on(elements, curve, {"risk-point-95", "risk-point-10"});
    // The labels name the quality at each point; the title names the plan.
    const std::string svg = read_file(path);
    EXPECT_TRUE(contains(svg, ">" + quality + " = ")) << "point labels";
    EXPECT_TRUE(contains(svg, "producer's risk point"));
    EXPECT_TRUE(contains(svg, "consumer's risk point"));
    EXPECT_TRUE(contains(svg, "c1 = 1, r1 = 4, c2 = 4, n1 = 50, n2 = 100"));
}

}  // namespace

#pragma GCC diagnostic pop
