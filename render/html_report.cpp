#include "render/html_report.h"

#include <cmath>

#include "render/curve_pictures.h"
#include "render/scheme_picture.h"
#include "render/standard_plan_text.h"
#include "render/svg_plot.h"
#include "text/numbers.h"
#include "text/quote.h"

namespace render {

using namespace plans;
using text::probability_text;
using text::shortest;

namespace {

// The page's style: A4 with room for a printer's margins, the pictures
// scaled to the text width and two to a printed page, nothing split across
// pages that should stay together.
constexpr char const STYLE[] = R"(
@page { size: A4; margin: 14mm 14mm 16mm 14mm; }
html { background: #f4f4f4; }
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; font-size: 10.5pt; line-height: 1.45;
       color: #111; background: white; max-width: 182mm; margin: 0 auto; padding: 10mm 12mm; }
h1 { font-size: 15pt; margin: 0 0 2pt 0; }
h2 { font-size: 12.5pt; margin: 16pt 0 6pt 0; padding-bottom: 2pt; border-bottom: 1px solid #bbb;
     break-after: avoid; page-break-after: avoid; }
p.model { margin: 0; color: #444; }
p.plan-title { margin: 0 0 2pt 0; font-weight: bold; }
ol.steps { margin: 4pt 0; padding-left: 18pt; }
ol.steps li { margin: 2pt 0; }
table { border-collapse: collapse; margin: 4pt 0; width: 100%; }
th, td { padding: 2pt 7pt; border-bottom: 1px solid #ddd; vertical-align: top; }
th { text-align: left; font-weight: bold; background: #f0f0f0; }
td.num, th.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
table.values { font-size: 9pt; }
table.facts th { width: 38%; background: none; font-weight: normal; color: #333; }
table.facts td { text-align: left; }
table.stages th.num { white-space: normal; }
code.command { font-family: "DejaVu Sans Mono", monospace; font-size: 8.5pt; white-space: pre-wrap;
               overflow-wrap: anywhere; }
table.values tr { break-inside: avoid; page-break-inside: avoid; }
thead { display: table-header-group; }
.met { color: #1e8449; font-weight: bold; }
.not-met { color: #c0392b; font-weight: bold; }
p.verdict { font-size: 11.5pt; margin: 6pt 0; }
figure { margin: 6pt 0 10pt 0; text-align: center; break-inside: avoid; page-break-inside: avoid; }
figure svg { display: block; margin: 0 auto; width: 100%; max-width: 160mm; height: auto; }
figcaption { font-size: 8.5pt; color: #444; margin-top: 2pt; }
.note { font-size: 9pt; color: #444; }
footer { margin-top: 14pt; font-size: 8.5pt; color: #555; border-top: 1px solid #bbb; padding-top: 4pt; }
@media print {
  html { background: white; }
  body { max-width: none; margin: 0; padding: 0; }
  section.curves { break-before: page; page-break-before: always; }
  section.values { break-before: page; page-break-before: always; }
  section.scheme { break-before: page; page-break-before: always; }
  section.record, section.assessment, section.key-figures, table.facts, table.stages {
    break-inside: avoid; page-break-inside: avoid; }
  figure svg { width: auto; max-width: 100%; height: 114mm; }
}
)";

std::string h(std::string const& text) { return xml_escape(text); }

std::string defectives(double n) { return shortest(n) + (n == 1 ? " defective" : " defectives"); }

std::string quality(Model const& model, double x, int digits) {
    return std::string(model.quality_name()) + " = " + (model.lot_size_model() ? shortest(x) : probability_text(x, digits));
}

// Where the lot-size model draws the second sample from, in words.
std::string second_sample_words(Model const& m) {
    if (m.remaining_lot())
        return "the second sample is drawn from the N \u2212 n1 items the first sample left, holding D \u2212 x1 "
               "defectives (--second-sample remaining), not from the whole lot of N = " +
               shortest(m.N) + " items as PROBACC2 computes it";
    return "the second sample is drawn from the whole lot of N = " + shortest(m.N) +
           " items, as the first (as PROBACC2 computes it), not from the N \u2212 n1 items the first sample left";
}

std::string plan_title(DoublePlan const& p) { return "Double-sampling plan " + plan_text(p); }

std::string model_sentence(Model const& m) {
    if (m.poisson_model()) {
        std::string t = "Poisson model of nonconformities: a sample of n units holds a Poisson count of mean n u, "
                        "u the nonconformities per unit (a unit may hold several); the AOQ is in nonconformities "
                        "per unit.";
        if (m.rectify > 0) t += " Rectifying inspection applies to lots of N = " + shortest(m.rectify) + " units.";
        return t;
    }
    if (m.lot_size_model())
        return "Lot-size model: a lot of N = " + shortest(m.N) +
               " items of which D are defective, sampled without replacement; " + second_sample_words(m) +
               ". The proportion defective is p = D / N.";
    std::string t =
        "Binomial model: every item is defective with probability p, independently of the others "
        "(a large lot, or the output of a process).";
    if (m.rectify > 0) t += " Rectifying inspection applies to lots of N = " + shortest(m.rectify) + " items.";
    return t;
}

// The procedure an inspector follows, step by step.
std::string plan_steps(DoublePlan const& p, Model const& m) {
    std::string s = "<ol class=\"steps\">\n";
    s += "<li>Draw a first sample of <b>n1 = " + shortest(p.n1) +
         "</b> items at random from the lot and count the defectives in it.</li>\n";
    s += "<li>With at most <b>c1 = " + shortest(p.c1) + "</b> " + (p.c1 == 1 ? "defective" : "defectives") +
         ", accept the lot. With <b>r1 = " + shortest(p.r1) + "</b> or more, reject it.</li>\n";
    const double low = p.c1 + 1, high = p.r1 - 1;
    const std::string between =
        low == high ? "exactly " + defectives(low) : shortest(low) + " to " + shortest(high) + " defectives";
    s += "<li>With " + between + ", draw a second sample of <b>n2 = " + shortest(p.n2) +
         "</b> items. Accept the lot when the two samples together hold at most <b>c2 = " + shortest(p.c2) +
         "</b> " + (p.c2 == 1 ? "defective" : "defectives") + "; otherwise reject it.";
    if (p.r1 > p.c2 + 1)
        s += " (With more than " + defectives(p.c2) +
             " in the first sample the lot can no longer be accepted; the plan still draws the second sample.)";
    s += "</li>\n";
    if (m.rectifying())
        s += "<li>Rectifying inspection: a rejected lot is inspected completely (all N = " + shortest(m.rectifying_lot()) +
             " items); every defective found, in the samples or in the rest of a rejected lot, is replaced by a good "
             "item.</li>\n";
    s += "</ol>\n";
    return s;
}

// Where a plan of the standard's tables comes from, for the plan section:
// the standard, then the cell fact by fact (standard_facts), then what a
// reduced plan's gap means.
std::string standard_paragraph(plans::StandardPlan const& p, Model const& model) {
    return "<p class=\"standard\" id=\"standard\">From the standard's tables (MIL-STD-105E, the same plans "
           "as ANSI/ASQ Z1.4 and ISO 2859-1:1989, not ISO 2859-1:1999): <b>" + h(p.reference()) + "</b>, " +
           h(aql_with_unit(p, model)) + ".</p>\n";
}

std::string reinstatement_note(plans::StandardPlan const& p) {
    if (!p.has_reinstatement_gap()) return "";
    return "<p class=\"note\">A count above Ac2 = " + std::to_string(p.double_plan.ac2) + " and below Re2 = " +
           std::to_string(p.double_plan.re2) +
           " after the second sample accepts the lot, but normal inspection is reinstated from the next lot on; "
           "the plan below accepts with at most c2 = Re2 \u2212 1.</p>\n";
}

// The plan's stages as a table: for each sample its size, the cumulative
// sample size, the acceptance and the rejection number (the second stage
// decides, so its rejection number is c2 + 1). A reduced plan of the tables
// with a gap after the second sample is printed as the table prints it (Ac2,
// Re2), with the tool's reading of the gap beside it.
std::string stage_table(DoublePlan const& p, plans::StandardPlan const* standard) {
    const bool gap = standard && !standard->single && standard->has_reinstatement_gap();
    std::string s = "<table class=\"stages\" id=\"stages\">\n<thead><tr><th>stage</th><th class=\"num\">sample size</th>"
                    "<th class=\"num\">cumulative sample size</th><th class=\"num\">acceptance number</th>"
                    "<th class=\"num\">rejection number</th>" +
                    std::string(gap ? "<th>the tool's reading</th>" : "") + "</tr></thead>\n<tbody>\n";
    auto stage = [&](char const* name, double n, double cumulative, double c, double r, std::string const& reading) {
        return "<tr><td>" + std::string(name) + "</td><td class=\"num\">" + shortest(n) + "</td><td class=\"num\">" +
               shortest(cumulative) + "</td><td class=\"num\">" + shortest(c) + "</td><td class=\"num\">" + shortest(r) +
               "</td>" + (gap ? "<td>" + h(reading) + "</td>" : std::string()) + "</tr>\n";
    };
    s += stage("first", p.n1, p.n1, p.c1, p.r1, "");
    if (gap) {
        plans::TableDoublePlan const& d = standard->double_plan;
        const std::string low = std::to_string(d.ac2 + 1), high = std::to_string(d.re2 - 1);
        s += stage("second", p.n2, p.n1 + p.n2, d.ac2, d.re2,
                   "the lot is accepted with at most " + high + " (c2 = Re2 \u2212 1); " +
                       (low == high ? "a count of " + low : "a count from " + low + " to " + high) + " accepts it but reinstates normal inspection");
    } else {
        s += stage("second", p.n2, p.n1 + p.n2, p.c2, p.c2 + 1, "");
    }
    return s + "</tbody>\n</table>\n";
}

// A table row; the cells from `first_number` on are numbers, right-aligned.
std::string row(std::vector<std::string> const& cells, bool head = false, std::size_t first_number = 1) {
    std::string s = "<tr>";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const char* tag = head ? "th" : "td";
        s += std::string("<") + tag + (i >= first_number ? " class=\"num\"" : "") + ">" + cells[i] + "</" + tag + ">";
    }
    return s + "</tr>\n";
}

// A row of the key figures: the name, then the value (HTML).
std::string fact(std::string const& name, std::string const& value) {
    return "<tr><th scope=\"row\">" + h(name) + "</th><td>" + value + "</td></tr>\n";
}

// The cell of the standard's tables a plan comes from, fact by fact.
std::string standard_facts(plans::StandardPlan const& p) {
    std::string s = "<table class=\"facts\" id=\"standard-facts\">\n<tbody>\n";
    s += fact("Table", h(plans::double_table_name(p.request.inspection)) + " (double sampling plans, " +
                           h(plans::inspection_name(p.request.inspection)) + " inspection)");
    s += fact("Code letter", std::string(1, p.letter) + " (Table I: lot of " + std::to_string(p.request.lot_size) +
                                 " items, inspection level " + h(plans::level_name(p.request.level)) + ")");
    std::string cell = "code letter " + std::string(1, p.letter) + ", AQL " + h(p.aql_label());
    if (const std::string arrow = p.arrow_text(); !arrow.empty()) cell += "; " + h(arrow);
    s += fact("Cell", cell);
    s += fact("Plan of the cell", h(p.single ? table_plan_text(p.single_plan) : table_plan_text(p.double_plan)));
    s += fact("Reference", "<code>" + h(standard_reference(p)) + "</code>");
    if (!p.flag().empty()) s += fact("Flag", h(p.flag()));
    return s + "</tbody>\n</table>\n";
}

// When, by which tool and module, from which inputs the page was made.
std::string record_section(ReportData const& r) {
    std::string s = "<section class=\"record\" id=\"record\">\n<h2>The record</h2>\n"
                    "<table class=\"facts\" id=\"record-facts\">\n<tbody>\n";
    s += record_header_rows(r.header);
    if (r.standard) {
        std::string files;
        for (plans::TableDataFile const& f : plans::table_data_files())
            files += (files.empty() ? "" : "<br>") + h(f.name) + " SHA-256 <code class=\"digest\">" + h(f.sha256) + "</code>";
        s += fact("Table data", "MIL-STD-105E's Tables I and III-A to III-C from two public transcriptions (the cell's "
                                "source: " + h(r.standard->source()) + "), shipped as generated from<br>" + files);
    }
    if (!r.command_line.empty()) {
        std::vector<std::string> words = {"probacc2"};
        words.insert(words.end(), r.command_line.begin(), r.command_line.end());
        s += fact("Command", "<code class=\"command\">" + h(text::shell_command(words)) + "</code>");
    } else {
        std::vector<std::string> words = {"probacc2"};
        for (std::string const& w : report_command(r)) words.push_back(w);
        s += fact("Inputs (as the equivalent command)",
                  "<code class=\"command\">" + h(text::shell_command(words)) + "</code>");
    }
    return s + "</tbody>\n</table>\n</section>\n";
}

std::string assessment(ReportData const& r) {
    if (!r.assessment) return "";
    Assessment const& a = *r.assessment;
    DesignRequest const& points = r.points;
    const int d = r.digits;
    auto verdict = [](bool met) {
        return std::string(met ? "<span class=\"met\">met</span>" : "<span class=\"not-met\">not met</span>");
    };
    auto where = [&](double proportion, double x) {
        std::string t = h(quality(r.model, x, d));
        if (r.model.lot_size_model()) t += " (P = " + probability_text(proportion, d) + ")";
        return t;
    };
    std::string s = "<section class=\"assessment\" id=\"assessment\">\n<h2>Assessment against the risk points</h2>\n";
    s += "<table id=\"assessment-table\">\n<thead>" +
         row({"point", "quality", "P(accept)", "risk", "allowed", "ASN", "verdict"}, true) + "</thead>\n<tbody>\n";
    s += row({"AQL (producer's risk, \u03b1)", where(points.aql, points.aql_x()), probability_text(a.at_aql.pa, d),
              probability_text(a.producer_risk, d), probability_text(points.alpha, d),
              probability_text(a.at_aql.asn, d), verdict(a.producer_met)});
    s += row({"LTPD (consumer's risk, \u03b2)", where(points.ltpd, points.ltpd_x()), probability_text(a.at_ltpd.pa, d),
              probability_text(a.consumer_risk, d), probability_text(points.beta, d),
              probability_text(a.at_ltpd.asn, d), verdict(a.consumer_met)});
    s += "</tbody>\n</table>\n";
    std::string words;
    if (a.met())
        words = "The plan meets both risk points.";
    else if (!a.producer_met && !a.consumer_met)
        words = "The plan meets neither risk point.";
    else
        words = std::string("The plan does not meet the ") + (a.producer_met ? "consumer's" : "producer's") +
                " risk point" + (a.producer_met ? " (LTPD)." : " (AQL).");
    s += "<p class=\"verdict " + std::string(a.met() ? "met" : "not-met") + "\" id=\"verdict\">" + words + "</p>\n";
    s += "<p class=\"note\">The producer's risk is 1 \u2212 P(accept) at the AQL, the consumer's risk is P(accept) "
         "at the LTPD; each is met when it is at most the risk allowed.</p>\n";
    s += "</section>\n";
    return s;
}

std::string key_figures(ReportData const& r) {
    const int d = r.digits;
    const OcCurve& c = r.curve;
    std::string s =
        "<section class=\"key-figures\">\n<h2>Key figures</h2>\n<table class=\"facts\" id=\"key-figures\">\n<tbody>\n";
    auto point = [&](RiskPoint const& p, Measures const& m, std::string const& name) {
        if (!p.exists()) return fact(name, h(p.absent));
        std::string t = h(quality(r.model, p.x, d));
        if (r.model.lot_size_model()) t += " (p = " + probability_text(p.x / r.model.N, d) + ")";
        t += ", P(accept) = " + probability_text(p.pa, d) +
             ", P(reject) = " + probability_text(rejection_probability(p.pa), d) +
             ", ASN = " + probability_text(m.asn, d);
        if (r.model.rectifying()) t += ", ATI = " + probability_text(m.ati, d);
        return fact(name, t);
    };
    s += point(c.producer, r.at_producer, "Producer's risk point (P(accept) = " + target_text(PRODUCER_TARGET) + ")");
    s += point(r.indifference, r.at_indifference,
               "Indifference quality (P(accept) = " + target_text(INDIFFERENCE_TARGET) + ")");
    s += point(c.consumer, r.at_consumer, "Consumer's risk point (P(accept) = " + target_text(CONSUMER_TARGET) + ")");
    s += fact("Sample sizes", "first sample " + shortest(r.plan.n1) + "; with the second, " +
                                  shortest(r.plan.n1 + r.plan.n2) + " items in all; the ASN lies between them");
    if (r.aoql)
        s += fact("AOQL (the largest average outgoing quality)",
                  probability_text(r.aoql->aoql, d) + " at " + h(quality(r.model, r.aoql->x, d)));
    if (r.aoql && r.model.lot_size_model())
        s += fact("AOQL of the defectives left (expected defectives left after inspection, over N)",
                  probability_text(r.aoql->left, d) + " at " + h(quality(r.model, r.aoql->left_x, d)));
    s += "</tbody>\n</table>\n</section>\n";
    return s;
}

char const* caption(CurveKind kind) {
    switch (kind) {
        case CurveKind::Oc: return "OC curve: the probability that a lot is accepted.";
        case CurveKind::Asn:
            return "ASN curve: the average number of items sampled per lot, n1 + n2 P2 when both samples are "
                   "inspected completely (solid), and when the second is inspected only until rejection is certain "
                   "(dashed).";
        case CurveKind::Aoq:
            return "AOQ curve: the average proportion defective after rectifying inspection; its peak is the AOQL.";
        case CurveKind::Ati: return "ATI curve: the average number of items inspected per lot under rectifying inspection.";
    }
    return "";
}

// The switching scheme of a standard plan's cell: the rules, the picture and
// a table of the three OCs.
std::string scheme_section(ReportData const& r) {
    if (!r.scheme) return "";
    plans::SchemeOcCurve const& sc = *r.scheme;
    plans::SchemeCurve const& t = sc.table;
    const int d = r.digits;
    std::string s = "<section class=\"scheme\" id=\"scheme\">\n<h2>The switching scheme</h2>\n";
    s += "<p>Normal inspection uses " + h(t.normal->reference()) + ", tightened inspection " +
         h(t.tightened->reference()) +
         ". Tightened inspection starts when 2 of 5 or fewer consecutive lots are not accepted; normal inspection "
         "returns after 5 consecutive accepted lots. In the long run (a two-state Markov chain of the runs on each "
         "inspection) the scheme accepts the fraction (a P<sub>N</sub> + b P<sub>T</sub>) / (a + b) of the lots, "
         "a and b being the average runs on normal and on tightened inspection; binomial model.";
    if (sc.at_aql)
        s += " At the AQL (p = " + probability_text(sc.at_aql->p, d) + ") the scheme accepts " +
             probability_text(sc.at_aql->oc.pa, d) + " of the lots (normal plan " +
             probability_text(sc.at_aql->oc.pa_normal, d) + ", tightened " + probability_text(sc.at_aql->oc.pa_tightened, d) +
             "), with " + probability_text(100 * sc.at_aql->oc.fraction_normal, 3) + " % of them on normal inspection.";
    s += "</p>\n<figure id=\"figure-scheme\">\n" + render_scheme_svg(sc, false) +
         "<figcaption>The OCs of the normal and the tightened plan and the scheme's long-run OC</figcaption>\n"
         "</figure>\n";
    s += "<table class=\"values\" id=\"scheme-values\">\n<thead>" +
         row({"p", "P(accept) normal", "P(accept) tightened", "P(accept) scheme", "lots on normal"}, true, 0) +
         "</thead>\n<tbody>\n";
    for (plans::SchemePoint const& pt : t.points)
        s += row({probability_text(pt.p, d), probability_text(pt.oc.pa_normal, d), probability_text(pt.oc.pa_tightened, d),
                  probability_text(pt.oc.pa, d), probability_text(pt.oc.fraction_normal, d)},
                 false, 0);
    s += "</tbody>\n</table>\n</section>\n";
    return s;
}

std::string figures(ReportData const& r) {
    std::string s = "<section class=\"curves\" id=\"curves\">\n<h2>Curves</h2>\n";
    for (CurvePicture const& picture : r.pictures) {
        Plot plot = curve_plot(r.plan, r.model, picture);
        plot.standalone = false;
        s += "<figure id=\"figure-" + std::string(curve_name(picture.kind)) + "\">\n" + render_plot_svg(plot) +
             "<figcaption>" + h(caption(picture.kind)) + "</figcaption>\n</figure>\n";
    }
    s += "</section>\n";
    return s;
}

std::string values_table(ReportData const& r) {
    const int d = r.digits;
    const bool lot_size = r.model.rectifying();
    std::string s = "<section class=\"values\">\n<h2>Table of values</h2>\n<table class=\"values\" id=\"values\">\n<thead>";
    std::vector<std::string> head = {r.model.quality_name(), "P(accept)", "P(reject)", "Pa1", "Pa2", "P2", "ASN"};
    if (lot_size) head.insert(head.end(), {"AOQ", "ATI"});
    const bool reinstate = !r.reinstate.empty();
    if (reinstate) head.push_back("reinstate");
    s += row(head, true, 0) + "</thead>\n<tbody>\n";
    for (std::size_t i = 0; i < r.table.size(); ++i) {
        Measures const& m = r.table[i];
        std::vector<std::string> cells = {r.model.lot_size_model() ? shortest(m.x) : probability_text(m.x, d),
                                          probability_text(m.pa, d),
                                          probability_text(rejection_probability(m.pa), d),
                                          probability_text(m.pa1, d),
                                          probability_text(m.pa2, d),
                                          probability_text(m.p2, d),
                                          probability_text(m.asn, d)};
        if (lot_size) cells.insert(cells.end(), {probability_text(m.aoq, d), probability_text(m.ati, d)});
        if (reinstate) cells.push_back(probability_text(r.reinstate[i], d));
        s += row(cells, false, 0);
    }
    s += "</tbody>\n</table>\n";
    s += "<p class=\"note\">P(reject) = 1 \u2212 P(accept); Pa1: accepted on the first sample; Pa2 = P(accept) \u2212 Pa1: accepted after the second; "
         "P2: a second sample drawn. ASN = n1 + n2 P2, both samples inspected completely.";
    if (lot_size)
        s += " AOQ = p (Pa1 (N \u2212 n1) + Pa2 (N \u2212 n1 \u2212 n2)) / N; ATI = n1 Pa1 + (n1 + n2) Pa2 + "
             "N (1 \u2212 P(accept)), with N = " +
             shortest(r.model.rectifying_lot()) + ".";
    if (reinstate)
        s += " reinstate: P(the lot is accepted, but normal inspection is reinstated from the next lot), part of "
             "P(accept).";
    s += " Values are shown with " + std::to_string(d) + " significant digits.</p>\n</section>\n";
    return s;
}

}  // namespace

char const* report_style() { return STYLE; }

std::vector<CurveMark> report_marks(ReportData const& d) {
    if (!d.assessment) return risk_marks(d.model, d.curve, d.curve.producer.pa, d.curve.consumer.pa, "");
    auto mark = [&](double x, Measures const& at, double risk, double allowed, bool met, char const* id,
                    char const* name, char const* risk_name, char const* colour) {
        const std::string where = std::string(d.model.quality_name()) + " = " + short_value(x);
        return CurveMark{id,
                         x,
                         at.pa,
                         std::string(name) + " " + where,
                         std::string(name) + " " + where + ": P(accept) = " + short_value(at.pa) + ", " + risk_name +
                             " " + short_value(risk) + (met ? " (met, allowed " : " (not met, allowed ") +
                             short_value(allowed) + ")",
                         colour,
                         LabelPlace::Beside};
    };
    Assessment const& a = *d.assessment;
    DesignRequest const& p = d.points;
    return {mark(p.aql_x(), a.at_aql, a.producer_risk, p.alpha, a.producer_met, "aql", "AQL", "producer's risk",
                 PRODUCER_COLOUR),
            mark(p.ltpd_x(), a.at_ltpd, a.consumer_risk, p.beta, a.consumer_met, "ltpd", "LTPD", "consumer's risk",
                 CONSUMER_COLOUR)};
}

std::vector<std::string> report_command(ReportData const& r) {
    std::vector<std::string> w = {"report"};
    if (r.standard) {
        w.insert(w.end(), {"--standard", standard_reference(*r.standard)});
    } else {
        DoublePlan const& p = r.plan;
        w.push_back(shortest(p.c1) + "," + shortest(p.r1) + "," + shortest(p.c2) + "," + shortest(p.n1) + "," +
                    shortest(p.n2));
    }
    if (r.model.lot_size_model()) w.insert(w.end(), {"--lot", shortest(r.model.N)});
    if (r.model.remaining_lot()) w.insert(w.end(), {"--second-sample", second_draw_name(r.model.second)});
    if (r.model.rectify > 0) w.insert(w.end(), {"--rectify", shortest(r.model.rectify)});
    if (r.assessment) {
        w.insert(w.end(), {"--aql", shortest(r.points.aql), "--ltpd", shortest(r.points.ltpd), "--alpha",
                           shortest(r.points.alpha), "--beta", shortest(r.points.beta)});
    }
    if (r.rows != DEFAULT_POINTS) w.insert(w.end(), {"--points", std::to_string(r.rows)});
    if (r.x_max > 0) w.insert(w.end(), {"--max", shortest(r.x_max)});
    if (r.scheme) w.push_back("--scheme");
    if (!r.title.empty()) w.insert(w.end(), {"--title", r.title});
    w.insert(w.end(), {"--digits", std::to_string(r.digits), "--html", "FILE"});
    return w;
}

std::string render_report_html(ReportData const& r) {
    // A title of the user's own heads the page, the plan's below it.
    const std::string title = r.title.empty() ? plan_title(r.plan) : r.title;
    std::string s = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    s += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    s += "<title>" + h(title) + "</title>\n<style>" + STYLE + "</style>\n</head>\n<body>\n";
    s += "<header>\n<h1 id=\"title\">" + h(title) + "</h1>\n";
    if (!r.title.empty()) s += "<p class=\"plan-title\">" + h(plan_title(r.plan)) + "</p>\n";
    s += "<p class=\"model\" id=\"model\">" + h(model_sentence(r.model)) + "</p>\n</header>\n";
    s += record_section(r);
    s += "<section class=\"plan\" id=\"plan\">\n<h2>The plan</h2>\n";
    if (r.standard) s += standard_paragraph(*r.standard, r.model) + standard_facts(*r.standard) + reinstatement_note(*r.standard);
    s += stage_table(r.plan, r.standard ? &*r.standard : nullptr) + plan_steps(r.plan, r.model) + "</section>\n";
    s += assessment(r);
    s += key_figures(r);
    s += figures(r);
    s += scheme_section(r);
    s += values_table(r);
    s += "<footer>Computed by probacc2: P(accept) by the PROBACC2 function of the tirsolek module; Pa1, P2 and the "
         "measures built on them by the module's own kernels, so that Pa1 + Pa2 = P(accept) exactly.</footer>\n";
    s += "</body>\n</html>\n";
    return s;
}

}  // namespace render
