// The plans the tool analyses and the model their defectives follow.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace plans {

// A double-sampling plan, each value a whole number: a first sample of n1,
// accepted with at most c1 defectives and rejected with r1 or more;
// otherwise a second sample of n2, accepted with at most c2 defectives in
// both samples together.
struct DoublePlan {
    double c1 = 0, r1 = 0, c2 = 0, n1 = 0, n2 = 0;
};

// A single-sampling plan: a sample of n, accepted with at most c defectives.
struct SinglePlan {
    double n = 0, c = 0;
};

// A plan of either kind (compare takes both).
using Plan = std::variant<DoublePlan, SinglePlan>;

// How the defectives in a sample are counted.
enum class ModelKind {
    Binomial,  // every item defective with probability p
    LotSize,   // a lot of N items holding D defectives, sampled without replacement (hypergeometric)
    Poisson,   // nonconformities: a sample of n units holds a Poisson count of mean n u, u per unit
};

// Where the lot-size model draws the second sample from.
enum class SecondDraw {
    WholeLot,      // the whole lot of N holding D, as PROBACC2 computes it
    RemainingLot,  // the N - n1 items the first sample left, holding D - x1
};

// The model the counts follow, and the lot size for rectifying inspection.
struct Model {
    ModelKind kind = ModelKind::Binomial;
    double N = 0;        // the lot size of the lot-size model
    double rectify = 0;  // binomial model: the lot size for rectifying inspection; 0 for none
    SecondDraw second = SecondDraw::WholeLot;  // the lot-size model's second sample

    static Model binomial(double rectify = 0) { return {ModelKind::Binomial, 0, rectify}; }
    static Model lot_of(double N, SecondDraw second = SecondDraw::WholeLot) {
        return {ModelKind::LotSize, N, 0, second};
    }
    // Nonconformities per unit; rectify as in the binomial model.
    static Model poisson(double rectify = 0) { return {ModelKind::Poisson, 0, rectify}; }

    bool lot_size_model() const { return kind == ModelKind::LotSize; }
    bool poisson_model() const { return kind == ModelKind::Poisson; }
    // The lot-size model with the second sample from the remaining lot.
    bool remaining_lot() const { return lot_size_model() && second == SecondDraw::RemainingLot; }
    // The lot size of rectifying inspection: N in the lot-size model, the
    // --rectify size in the binomial one; 0 when there is none.
    double rectifying_lot() const { return lot_size_model() ? N : rectify; }
    bool rectifying() const { return rectifying_lot() > 0; }
    // The quality axis: p in [0, 1], D in [0, N], or u from 0 without bound.
    double quality_max() const { return lot_size_model() ? N : poisson_model() ? INFINITY : 1.0; }
    // The fraction defective at quality x: p itself, or D / N; the
    // nonconformities per unit u itself.
    double fraction(double x) const { return lot_size_model() ? x / N : x; }
    char const* quality_name() const { return lot_size_model() ? "D" : poisson_model() ? "u" : "p"; }
    char const* name() const { return lot_size_model() ? "lot-size" : poisson_model() ? "Poisson" : "binomial"; }
    // What the quality counts: "defectives" or "nonconformities".
    char const* counted() const { return poisson_model() ? "nonconformities" : "defectives"; }
};

// The option value of a second-sample model, "whole" or "remaining", and
// back; false for another word.
char const* second_draw_name(SecondDraw second);
bool second_draw_of(std::string const& word, SecondDraw* second);
// The lot-size model's second sample in words: "the second sample is drawn
// from the whole lot of N items (as PROBACC2 computes it)" or "... from the
// N - n1 items the first sample left"; empty for the binomial model.
std::string second_draw_words(Model const& model);

// The plan in the words of the command line: "c1 = 1, r1 = 4, c2 = 4, n1 = 50,
// n2 = 100", and "n = 80, c = 2".
std::string plan_text(DoublePlan const& plan);
std::string plan_text(SinglePlan const& plan);
std::string plan_text(Plan const& plan);
// A double plan with its model: the plan's text, and ", lot N = 1000" in
// the lot-size model.
std::string plan_text(DoublePlan const& plan, Model const& model);
// "double 1,4,4,50,100" / "single 80,2": short, for legends and columns.
std::string plan_label(Plan const& plan);

// Reads a plan word, a double plan "c1,r1,c2,n1,n2" or a single plan "n,c",
// its numbers as they are written ("." the missing value): PROBACC2 judges
// a double plan's (and takes their whole parts), single_plan_problem a
// single plan's. False with *error ("plan '1,2,x': ...") when the word is
// not a plan of numbers.
bool parse_plan(std::string const& word, Plan* plan, std::string* error);

// The whole parts of a double plan's finite values, as PROBACC2 takes them
// (a missing or non-finite value stays, for PROBACC2 to refuse).
void take_whole_parts(DoublePlan* plan);

// Judges a single plan by PROBACC2's rules for its counts: a missing or
// non-finite n or c (*missing set), then the whole parts with n from 1 to
// 2147483647 and c from 0 to n. The reason ("n refused: ..."), or nullopt
// with the whole parts in *plan.
std::optional<std::string> single_plan_problem(SinglePlan* plan, bool* missing);

// PROBACC2's arguments for the plan at x: six (binomial) or seven (lot-size).
std::vector<double> probacc2_arguments(DoublePlan const& plan, Model const& model, double x);

}  // namespace plans
