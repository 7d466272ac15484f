// The --help texts of the commands that put plans side by side and write a
// plan's report: compare and report.
#include <string>

#include "cli/commands.h"

namespace cli {

namespace {

// The option lines are written out here and plan_help_text inserts nothing, so a changed option or
// default has to be changed in this text by hand. The count of numbers tells the kinds of plan
// apart, five for a double plan and two for a single one. In the first example the plan
// 1,4,4,50,100 has ASN 50 + 100 P(second sample), which stays below the 90 of plan 90,2 as long as
// a second sample is drawn with probability under 0.4.
constexpr char const COMPARE[] =
    "Usage: probacc2 compare PLAN PLAN ... [--lot N | --rectify N] [--asn]\n"
    "                        [--points K] [--max X] [--json]\n"
    "                        [--svg FILE | --no-svg] [--digits N]\n"
    "\n"
    "Puts plans side by side: double plans written c1,r1,c2,n1,n2 and single\n"
    "plans written n,c (a sample of n, accepted with at most c defectives), as\n"
    "many as given. One table gives each plan's sample sizes, the p (or D) of\n"
    "its producer's risk point (P(accept) = 0.95) and consumer's risk point\n"
    "(P(accept) = 0.10) with the ASN there, and, with a lot size, its AOQL\n"
    "and where it is reached; a second table gives every plan's P(accept) (and\n"
    "with --asn its ASN) on one grid of p (or D). The SVG picture overlays the\n"
    "plans' OC curves, each labelled, and with --asn their ASN curves below.\n"
    "P(accept) of a double plan comes from PROBACC2 through the module; that\n"
    "of a single plan, and the first-sample probabilities behind the ASN, from\n"
    "the module's kernels. Counts and sizes are taken by their whole parts.\n"
    "The ASN of a double plan is n1 + n2 P(second sample), both samples\n"
    "inspected completely; that of a single plan is n.\n"
    "\n"
    "Options:\n"
    "  --lot N      lot-size model for a lot of N items (D defectives, p = D / N\n"
    "               in the AOQ), with rectifying inspection of that lot\n"
    "  --rectify N  binomial model, with rectifying inspection of lots of N\n"
    "               items: rejected lots are inspected completely and every\n"
    "               defective found is replaced (gives the AOQL column)\n"
    "  --asn        ASN columns in the grid and the ASN curves in the picture\n"
    "  --points K   rows of the grid (default 21)\n"
    "  --max X      right end of the grid (default: the widest of the plans'\n"
    "               own ranges, each up to where P(accept) falls to 0.05)\n"
    "  --json       the same facts as JSON: per plan its fields (c1, r1, c2,\n"
    "               n1, n2 or n, c), the risk points with the measures there\n"
    "               (pa, pa1, pa2, p2, asn and with a lot size aoq, ati), aoql,\n"
    "               and the grid\n"
    "  --svg FILE   write the picture to FILE (default compare.svg; --json\n"
    "               writes one only with --svg)\n"
    "  --no-svg     write no picture\n"
    "  --digits N   probabilities with N significant digits (1 to 17)\n"
    "\n"
    "Examples:\n"
    "  probacc2 compare 1,4,4,50,100 90,2       # a double and a single plan\n"
    "  probacc2 compare 1,4,4,50,100 0,3,3,40,80 125,3 --asn --svg plans.svg\n"
    "  probacc2 compare 1,4,4,50,100 90,2 --rectify 2000 --json\n"
    "\n";

// AOQ and ATI add up the three ways a lot can end. For plan 1,4,4,50,100 and lots of 2000,
// acceptance on the first sample inspects 50 items and leaves 1950, acceptance after the second
// inspects 150 and leaves 1850, and rejection inspects 2000 and leaves none, so it has a term in
// the ATI but not in the AOQ. In the example with --lot 2000, the qualities 0.01 and 0.08 become D
// = 20 and D = 160. Missing them does not change the exit code here, while assess returns 5.
constexpr char const REPORT[] =
    "Usage: probacc2 report C1 R1 C2 N1 N2 --html FILE [--lot N | --rectify N]\n"
    "                       [--aql P1 --ltpd P2 [--alpha A] [--beta B]]\n"
    "                       [--points K] [--max X] [--digits N]\n"
    "       probacc2 report C1,R1,C2,N1,N2 --html FILE ...\n"
    "\n"
    "Writes one self-contained HTML page about a double-sampling plan, for\n"
    "reading on screen or printing on A4: the plan in words; its OC and ASN\n"
    "curves and, with a lot size, its AOQ and ATI curves, each with the two\n"
    "risk points (or the AQL and LTPD when given) and the AOQL marked; the\n"
    "key figures; the assessment against the risk points when --aql and\n"
    "--ltpd are given; and a table of P(accept), Pa1, Pa2, P2, ASN (and AOQ,\n"
    "ATI) over the grid. The page holds its pictures as inline SVG and its\n"
    "style inline: no scripts, no fonts or files from elsewhere.\n"
    "Definitions: Pa1 = P(accepted on the first sample), P2 = P(second sample\n"
    "drawn), Pa2 = P(accept) - Pa1, ASN = n1 + n2 P2; under rectifying\n"
    "inspection of lots of N items AOQ = p (Pa1 (N - n1) + Pa2 (N - n1 - n2))\n"
    "/ N, ATI = n1 Pa1 + (n1 + n2) Pa2 + N (1 - P(accept)), and the AOQL is\n"
    "the largest AOQ over p. In the lot-size model p = D / N.\n"
    "\n"
    "Options:\n"
    "  --html FILE  the page to write (required)\n"
    "  --lot N      lot-size model for a lot of N items, rectifying that lot\n"
    "  --rectify N  binomial model, rectifying inspection of lots of N items\n"
    "  --aql P1     producer's quality (a proportion); with --ltpd\n"
    "  --ltpd P2    consumer's quality (a proportion, above P1); with --aql\n"
    "  --alpha A    the producer's risk allowed at the AQL (default 0.05)\n"
    "  --beta B     the consumer's risk allowed at the LTPD (default 0.10)\n"
    "               In the lot-size model the points are D = round(P * N).\n"
    "  --points K   rows of the table (default 21)\n"
    "  --max X      right end of the grid and the plots (as for oc)\n"
    "  --digits N   probabilities with N significant digits (1 to 17)\n"
    "The page is written whether or not the plan meets the risk points; the\n"
    "exit code is 0 either way (use assess for a verdict in the exit code).\n"
    "\n"
    "Examples:\n"
    "  probacc2 report 1 4 4 50 100 --html plan.html\n"
    "  probacc2 report 1,4,4,50,100 --lot 2000 --aql 0.01 --ltpd 0.08 --html plan.html\n"
    "  probacc2 report 2 6 6 80 160 --rectify 5000 --html plan.html\n"
    "\n";

}  // namespace

// Gives the complete text for compare or report, and a null pointer for any other name, an empty
// one included. help_text answers an unknown name with an empty string instead, so the two results
// need different tests. The caller must not free the pointer: it refers to a string kept in this
// function, which lives until static objects are destroyed at exit.
char const* plan_help_text(std::string const& command) {
    // Static, because the pointer from c_str() would dangle if the string ended with the call.
    // Both texts are built on the first call, whichever command is asked for, and exit_codes_text
    // runs then and not while the globals of this file are initialised.
    static const std::string compare = std::string(COMPARE) + exit_codes_text();
    static const std::string report = std::string(REPORT) + exit_codes_text();
    if (command == "compare") return compare.c_str();
    if (command == "report") return report.c_str();
    return nullptr;
}

}  // namespace cli
