#include "render/scheme_picture.h"

#include "render/curve_pictures.h"
#include "render/svg_plot.h"

namespace render {

std::string render_scheme_svg(plans::SchemeOcCurve const& scheme, bool standalone) {
    plans::SchemeCurve const& c = scheme.fine;
    Plot plot;
    plot.id = "scheme-oc";
    plot.standalone = standalone;
    plot.title = "OC of the switching scheme, code letter " + std::string(1, c.normal->letter) + ", AQL " +
                 c.normal->aql_label();
    plot.description = plot.title;
    plot.subtitle = "lot of " + std::to_string(c.normal->request.lot_size) + " items, level " +
                    plans::level_name(c.normal->request.level) + "; binomial model";
    plot.x = {"fraction defective, p", scheme.x_max, false, false};
    plot.y = {"probability of acceptance, P(accept)", 1, false, false};
    PlotSeries normal{"oc-normal", "normal: " + c.normal->reference(), "#1f5fbf", {}, false};
    PlotSeries tightened{"oc-tightened", "tightened: " + c.tightened->reference(), "#c0392b", {}, true};
    PlotSeries reduced{"oc-reduced", c.reduced ? "reduced: " + c.reduced->reference() : "", "#8e44ad", {}, true};
    PlotSeries combined{"oc-scheme", std::string("scheme (long run, ") + plans::edition_word(c.rules.edition) + ")",
                        "#1e8449", {}, false};
    for (plans::SchemePoint const& pt : c.points) {
        normal.points.push_back({pt.p, pt.lot.normal});
        tightened.points.push_back({pt.p, pt.lot.tightened});
        reduced.points.push_back({pt.p, pt.lot.reduced});
        combined.points.push_back({pt.p, pt.chain.pa});
    }
    std::vector<PlotSeries const*> shown = {&normal, &tightened};
    if (c.reduced) shown.push_back(&reduced);
    shown.push_back(&combined);
    plot.series.clear();
    for (PlotSeries const* s : shown) {
        plot.legend.push_back({s->label, s->colour, true, s->dashed});
        plot.series.push_back(*s);
    }
    if (scheme.at_aql && scheme.at_aql->p <= scheme.x_max) {
        plans::SchemePoint const& at = *scheme.at_aql;
        plot.markers.push_back({"scheme-at-aql", at.p, at.chain.pa, "AQL: scheme " + short_value(at.chain.pa),
                                "#1e8449", LabelPlace::Beside});
        plot.legend.push_back(
            {"at the AQL p = " + short_value(at.p) + ": the scheme's P(accept) " + short_value(at.chain.pa), "#1e8449",
             false, false});
    }
    return render_plot_svg(plot);
}

}  // namespace render
