// The data behind the pictures: a plan of either kind as the compare command
// reads it, its measures over a grid of qualities, and one curve of a double
// plan ready to draw, with its marks (the risk points or the AQL and LTPD,
// and the AOQL on the AOQ curve).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/evaluation.h"
#include "cli/measures.h"
#include "cli/oc_curve.h"
#include "cli/plots.h"

namespace cli {

// A double plan "c1,r1,c2,n1,n2" or a single plan "n,c".
struct AnyPlan {
    bool single = false;
    DoublePlan d;
    SinglePlan s;
    std::string text() const { return single ? plan_text(s) : plan_text(d); }
    // "double 1,4,4,50,100" / "single 80,2": short, for legends and columns.
    std::string label() const;
};

// Reads a plan word; counts and sizes are taken by their whole parts, as
// PROBACC2 takes them. A single plan needs n >= 1 and 0 <= c <= n; a double
// plan's values are checked by the module when it is evaluated.
bool parse_plan(std::string const& word, AnyPlan* plan, std::string* error);

// Options that compare and report share. Each returns EXIT_OK, or prints the
// usage error (naming the command) and returns its code.
// --lot N (lot-size model) or --rectify N (binomial, rectifying lots of N).
int read_lot_options(ScannedWords const& scanned, char const* command, Model* model);
// --points K (rows of the table) and --max X (right end of the grid).
int read_grid_options(ScannedWords const& scanned, char const* command, Model const& model, int* points,
                      double* x_max);

// Loads the module for a command; EXIT_OK, or the message printed and
// EXIT_MODULE.
int open_module(ModuleSession& session, std::string const& path);

// A refused or failed call as the user reads it: the quality is the tool's
// own (no argument named), and the lot size is --lot N.
std::string refusal_message(Outcome failure);

// The measures of a plan at each x. On a refused or failed call returns
// nullopt and sets *failure.
std::optional<std::vector<Measures>> measures_over(ModuleSession& session, AnyPlan const& plan, Model const& model,
                                                   std::vector<double> const& xs, Outcome* failure);

// The measure a curve draws: pa, asn, aoq or ati.
double measure_of(Measures const& m, CurveKind kind);

// The OC plan record for a double plan under a model.
OcPlan oc_plan(DoublePlan const& plan, Model const& model);

// One curve of a double plan over the OC curve's fine grid, with marks at
// the quality points of `marks` (their y taken from this curve, their legend
// lines extended with the curve's value there) and, on the AOQ curve, the
// AOQL when aoql is given.
std::optional<CurvePicture> curve_picture(ModuleSession& session, DoublePlan const& plan, Model const& model,
                                          OcCurve const& curve, CurveKind kind, std::vector<CurveMark> const& marks,
                                          std::optional<Aoql> const& aoql, Outcome* failure);

// The AOQL as a mark on the AOQ curve.
CurveMark aoql_mark(Model const& model, Aoql const& aoql);

// The picture of one curve as the oc command draws it: the two risk points
// marked, and the AOQL on the AOQ curve (which, like the ATI curve, needs a
// lot size). nullopt and *failure set on a refused or failed call.
std::optional<std::string> render_curve_svg(ModuleSession& session, DoublePlan const& plan, Model const& model,
                                            OcCurve const& curve, CurveKind kind, Outcome* failure);

}  // namespace cli
