// The command table: each command's name, usage lines, help text and
// entry, from which main dispatches and the overview and each --help are
// made.
#include <algorithm>
#include <string_view>

#include "cli/commands/commands.h"
#include "cli/commands/help_plans.h"
#include "cli/commands/help_tables.h"
#include "cli/options/options.h"

namespace cli {


namespace {

constexpr char const EXIT_CODES[] =
    "Exit codes:\n"
    "  0  success\n"
    "  1  usage error: unknown command or option, wrong number of arguments, or\n"
    "     text that is not a number (refused before the module is called)\n"
    "  2  invalid argument: the module refused an argument as outside its\n"
    "     domain (status 120836); the message names the argument and why\n"
    "  3  bad argument: an argument is missing (\".\") or not finite (nan,\n"
    "     inf), or the evaluation failed (status 120833)\n"
    "  4  the module could not be loaded, a file could not be read or written,\n"
    "     or standard output could not be written (the message gives the\n"
    "     system's reason)\n"
    "  5  assess: the plan does not meet a risk point; design: no plan in the\n"
    "     searched space meets both (or none was found before the search's\n"
    "     budget of calls ran out); verify: a value outside its bound\n"
    "  6  design: the search's budget of calls ran out after it found plans;\n"
    "     the best found so far is printed, marked as not proven least\n";

// The overview after its usage lines.
constexpr char const OVERVIEW[] =
    "Acceptance probabilities of double-sampling plans, computed by the\n"
    "PROBACC2 function of the tirsolek module. A first sample of N1 items is\n"
    "drawn: the lot is accepted with at most C1 defectives in it and rejected\n"
    "with R1 or more; otherwise a second sample of N2 items is drawn and the lot\n"
    "is accepted with at most C2 defectives in both samples together.\n"
    "With P the counts are binomial (every item defective with probability P);\n"
    "with D N they are hypergeometric (a lot of N items holding D defectives).\n"
    "\n"
    "Commands:\n"
    "  C1 R1 C2 N1 N2 P | C1 R1 C2 N1 N2 D N\n"
    "         print the acceptance probability\n"
    "  oc     the operating characteristic curve: table, CSV or JSON, the p (or D)\n"
    "         where P(accept) is 0.95 and 0.10, and with --svg FILE an SVG plot;\n"
    "         with no plan, an example plan\n"
    "  batch  one evaluation per CSV row, on several threads if asked\n"
    "  info   the module's identification and its functions\n"
    "  assess whether a plan meets a producer's and a consumer's risk point\n"
    "  design the double plan with the least ASN meeting two risk points, and\n"
    "         the smallest single plan meeting them\n"
    "  compare  double plans (c1,r1,c2,n1,n2) and single plans (n,c) side by\n"
    "         side: risk points, ASN, AOQL, and their OC curves overlaid in SVG\n"
    "  report   one self-contained HTML page about a plan: in words, its OC,\n"
    "         ASN, AOQ and ATI curves, the assessment and a table of values\n"
    "  table  the plan of the standard's sampling tables for a lot size,\n"
    "         inspection level and AQL (normal, tightened or reduced inspection);\n"
    "         oc, assess, compare and report take it as --standard LOT:LEVEL:AQL\n"
    "  scheme the long-run OC of the switching scheme (normal <-> tightened, and\n"
    "         reduced), with discontinuation by the edition's rule\n"
    "  switch which inspection the switching rules give the next lot, and what\n"
    "         the conditions of reduced inspection give\n"
    "  verify the installation check: the reference tables installed with the\n"
    "         tool evaluated on this machine and compared at the documented\n"
    "         accuracy; --report writes the record as an HTML page\n"
    "\n"
    "Options:\n"
    "  --module PATH  the module file to load (default: tirsolek.so beside\n"
    "                 probacc2, else PREFIX/lib/tirsolek/tirsolek.so for\n"
    "                 PREFIX/bin/probacc2); a file path as for any file option:\n"
    "                 a name without a directory is the file in the current\n"
    "                 directory, never a library the system's loader would find\n"
    "                 on its search path\n"
    "  -h, --help     this text; 'probacc2 COMMAND --help' for a command\n"
    "  --version      the tool's version, and the module's release, build date\n"
    "                 and platform\n"
    "\n"
    "Files written (--svg FILE, --html FILE): - is standard output. A regular\n"
    "file is replaced whole, through a temporary file beside it renamed over\n"
    "it, and keeps its mode; a symbolic link is followed and the file it names\n"
    "replaced; a device, a FIFO or a terminal is written directly; a directory\n"
    "or a socket is refused (exit 4). An empty file name is a usage error.\n"
    "\n"
    "Examples:\n"
    "  probacc2 oc --svg oc.svg             # example plan: table, risk points, oc.svg\n"
    "  probacc2 1 4 4 50 100 0.02           # binomial: 0.8859665...\n"
    "  probacc2 1 4 4 50 100 10 1000        # lot of 1000 with 10 defectives\n"
    "  probacc2 oc 2 5 6 80 80 --svg plan.svg\n"
    "  probacc2 batch plans.csv --threads 8\n"
    "\n";

constexpr char const EVALUATE[] =
    "Usage: probacc2 [evaluate] C1 R1 C2 N1 N2 P [--digits N]\n"
    "       probacc2 [evaluate] C1 R1 C2 N1 N2 D N [--digits N]\n"
    "\n"
    "Prints the probability that a lot is accepted, as the shortest decimal\n"
    "that reads back as the same double.\n"
    "  C1  acceptance number of the first sample\n"
    "  R1  rejection number of the first sample (at least C1 + 2)\n"
    "  C2  acceptance number of both samples together (above C1)\n"
    "  N1  size of the first sample (at least 1)\n"
    "  N2  size of the second sample (at least 1)\n"
    "  P   proportion defective, from 0 to 1 (binomial model)\n"
    "  D   defectives in the lot, N lot size, N at least N1 + N2 and at least D\n"
    "      (lot-size model)\n"
    "Options:\n"
    "\n"
    "Counts and sizes are taken by their whole parts (2.9 counts as 2). \".\" is\n"
    "the missing value. Negative numbers are arguments, not options: a word\n"
    "that starts with '-' and a digit or a point is always an argument.\n"
    "A number beyond the range of a double (1e309) is refused; one too small\n"
    "for it (1e-400, 1e-330) is taken as the nearest double, 0 or a subnormal,\n"
    "as a C library's strtod rounds it.\n"
    "A refused call prints on standard error the argument (position and name),\n"
    "the reason and the module's status code, and nothing on standard output.\n"
    "\n"
    "Examples:\n"
    "  probacc2 0 2 1 5 5 0.1               # 0.7842002445\n"
    "  probacc2 0 2 1 5 5 3 10              # 17/144 = 0.11805555555555555\n"
    "  probacc2 1 2 3 5 5 0.1               # refused: argument 2 (r1), exit code 2\n"
    "\n";

constexpr char const OC[] =
    "Usage: probacc2 oc [C1 R1 C2 N1 N2] [--lot N | --rectify N] [--points K]\n"
    "                   [--max X] [--csv | --json] [--svg FILE | --no-svg]\n"
    "                   [--digits N] [--curve oc|asn|aoq|ati] [--reject]\n"
    "\n"
    "The operating characteristic (OC) curve of a double-sampling plan: the\n"
    "acceptance probability over a grid of p (binomial model) or, with --lot N,\n"
    "of the number D of defectives in a lot of N items (lot-size model). Below the\n"
    "table stand the two risk points, found by bisection on the curve:\n"
    "  producer's risk point: the p where P(accept) = 0.95 (lot-size: the\n"
    "                         largest D with P(accept) >= 0.95)\n"
    "  consumer's risk point: the p where P(accept) = 0.10 (lot-size: the\n"
    "                         smallest D with P(accept) <= 0.10)\n"
    "Without a plan: the example plan c1 = 1, r1 = 4, c2 = 4, n1 = 50, n2 = 100.\n"
    "\n"
    "Each row also holds, with x1 the defectives in the first sample:\n"
    "  Pa1  P(x1 <= C1), accepted on the first sample\n"
    "  Pa2  P(accept) - Pa1, accepted after the second sample\n"
    "  P2   P(C1 < x1 < R1), a second sample drawn\n"
    "  ASN  average sample number N1 + N2 P2 (both samples inspected completely);\n"
    "       CSV and JSON add asn_curtailed, the second sample inspected only\n"
    "       until rejection is certain (a count x1 > C2 rejects at once)\n"
    "With a lot size L for rectifying inspection (rejected lots are inspected\n"
    "completely and every defective found is replaced), also\n"
    "  AOQ  average outgoing quality p (Pa1 (L - N1) + Pa2 (L - N1 - N2)) / L\n"
    "       (lot-size model: also AOQ left, the expected defectives left in the\n"
    "       lot after inspection over N, larger than the AOQ with p = D / N)\n"
    "  ATI  average total inspection N1 Pa1 + (N1 + N2) Pa2 + L (1 - P(accept))\n"
    "and below the table the AOQL, the largest AOQ (every local maximum\n"
    "searched), with the p (or D) where it is reached. In the lot-size model L\n"
    "is the lot size N and p = D / N.\n"
    "At p = 1 (D = N) the first sample finds N1 defectives: Pa1, P2 and the\n"
    "ASNs follow from the plan; P(accept) is PROBACC2's 0 there. A plan that\n"
    "accepts every lot short of that (C1 >= N1, or R1 > N1 and C2 >= N1 + N2)\n"
    "has no risk points in either model.\n"
    "\n"
    "Options:\n"
    "\n"
    "Examples:\n"
    "  probacc2 oc --svg oc.svg             # example plan, plot in oc.svg\n"
    "  probacc2 oc 2 6 6 80 160 --svg plan.svg\n"
    "  probacc2 oc 1 4 4 50 100 --lot 1000 --json\n"
    "  probacc2 oc 0 3 3 20 40 --max 0.2 --points 41 --csv > oc.csv\n"
    "  probacc2 oc 1 4 4 50 100 --lot 1000 --curve aoq --svg aoq.svg\n"
    "  probacc2 oc 2 5 4 108 108 --rectify 2000 --csv\n"
    "\n";

constexpr char const BATCH[] =
    "Usage: probacc2 batch [FILE | -] [--threads N] [--delimiter C] [--digits N]\n"
    "                      [--header | --no-header]\n"
    "\n"
    "Reads CSV rows of 6 numbers (c1,r1,c2,n1,n2,p) or 7 (c1,r1,c2,n1,n2,D,N)\n"
    "from FILE or standard input and writes one CSV line per row, in input order:\n"
    "  line,c1,r1,c2,n1,n2,p_or_D,N,result,status,message\n"
    "line is the row's first line number in the input; the arguments are echoed as\n"
    "given; result is the acceptance probability (empty when refused); status is\n"
    "the module's status (0, 120833 or 120836; empty for a row that could not be\n"
    "read); message says which argument was refused and why. Every row gives\n"
    "one output line, a refused one too, and a bad row does not stop the others.\n"
    "Blank lines and lines starting with '#' are skipped. An empty field or \".\"\n"
    "is the missing value; a row that ends with the delimiter has an empty last\n"
    "field, and the message says so. A UTF-8 byte-order mark at the start is\n"
    "dropped. A row longer than 65536 bytes is refused as a whole (its line says\n"
    "so) and the others go on.\n"
    "\n"
    "Quotes (RFC 4180): a field whose first byte after blanks is a double quote\n"
    "runs to the next lone quote, and holds the delimiter, doubled quotes (\"\")\n"
    "and line breaks: a spreadsheet's multi-line cell stays one field of one\n"
    "row, within the same 65536 bytes. A quote that is not closed by the end of\n"
    "the input makes the rest one row, which is refused. A quoted field with\n"
    "text after its closing quote (\"abc\"def) is kept as written, quotes and all.\n"
    "\n"
    "Header: the first row is a header when one of its fields names a column\n"
    "(c1, r1, c2, n1, n2, p, D, N or p_or_D; any case, blanks ignored), and a\n"
    "row of data otherwise, whatever it holds. A header of the columns in their\n"
    "places is skipped and position decides; one that names them in any other\n"
    "order or beside columns of its own (an id, a product name) must name them\n"
    "all (c1, r1, c2, n1, n2 and p, or D and N): the columns are read by name,\n"
    "the others passed through, and the output has the input's columns in place\n"
    "between line and result:\n"
    "  line,<the header's columns>,result,status,message\n"
    "--header says the first row is a header (skipped when it names no column);\n"
    "--no-header says it is data.\n"
    "\n"
    "A column passed through keeps its bytes, blanks included, quoted in the\n"
    "output where CSV needs it, with two exceptions: a field that a spreadsheet\n"
    "would run as a formula (it starts with '=', '+', '-', '@', a tab or a\n"
    "carriage return and is not a number) is written with a single quote in\n"
    "front ('=1+2), so opening the output never runs it; and a control byte\n"
    "(0x00 to 0x1F but tab, CR and LF, and 0x7F) becomes U+FFFD, the\n"
    "replacement character, so no raw NUL reaches the output. An argument\n"
    "column is read and echoed without the blanks around it.\n"
    "\n"
    "Options:\n"
    "\n"
    "The exit code is that of the first row that failed (0 when none did); 4\n"
    "when the input cannot be read (a directory, a read error) or the output\n"
    "cannot be written, with the system's reason, after the rows before it.\n"
    "\n"
    "Examples:\n"
    "  printf 'c1,r1,c2,n1,n2,p\\n1,4,4,50,100,0.02\\n' | probacc2 batch\n"
    "  probacc2 batch plans.csv --threads 8 > results.csv\n"
    "  probacc2 batch plans.csv --delimiter ';' --digits 6\n"
    "\n";

constexpr char const INFO[] =
    "Usage: probacc2 info\n"
    "\n"
    "Loads the module as a host does and prints its identification: module\n"
    "name, release, build date and time (from the image information block and\n"
    "the version record copied out by tkvercn1) and the functions of its\n"
    "catalogue with their argument counts.\n"
    "\n"
    "Examples:\n"
    "  probacc2 info\n"
    "  probacc2 --module /path/to/tirsolek.so info\n"
    "\n";

constexpr char const VERIFY[] =
    "Usage: probacc2 [--module PATH] verify [--report FILE] [--json] [--anonymous]\n"
    "                                       [--references DIR] [--time-limit MS]\n"
    "\n"
    "The installation check. Every row of the reference tables installed with\n"
    "the tool is evaluated on this machine, through the module the tool loads\n"
    "and through the plan analysis, and compared with its independently\n"
    "computed value (exact fractions, mpmath, exhaustive searches) at the\n"
    "documented accuracy for its size (the README's accuracy table):\n"
    "  PROBACC2, binomial and lot size   P(accept) of plans of either model\n"
    "  plan measures                     Pa1, Pa2, P2, Pr1, ASN, AOQ, ATI, AOQL\n"
    "  risk points                       p (or D) where P(accept) is 0.95, 0.10\n"
    "  designs                           the least-ASN plans of small spaces\n"
    "  release results                   every bit of PROBACC2's results on the\n"
    "                                    first table's plans as this release's\n"
    "                                    module gave them (compared on the C\n"
    "                                    runtime they were recorded on only:\n"
    "                                    glibc for the Linux build, wine's\n"
    "                                    msvcrt.dll for the Windows zip)\n"
    "One line per table: its rows, how many passed, and the largest error\n"
    "against its bound; each value outside its bound is named with its line\n"
    "and row, the expected and obtained values and the bound. It takes well\n"
    "under a second. Each table is checked in a process of its own: a module\n"
    "that crashes or hangs fails that table, naming the row and the signal (on\n"
    "Windows the exception) or the time-out, and the record is still written.\n"
    "\n"
    "Options:\n"
    "\n"
    "Exits 0 only when every row passed; 5 when a value lies outside its bound\n"
    "or a table's checks crashed or ran out of time; 4 when a table is missing\n"
    "or cannot be read (never a pass), or the module cannot be loaded.\n"
    "\n"
    "Examples:\n"
    "  probacc2 verify --report iq.html\n"
    "  probacc2 --module /opt/host/tirsolek.so verify --json --anonymous\n"
    "\n";

// The rule every plan command follows for the plan's numbers and the
// options' values.
constexpr char const NUMBERS_RULE[] =
    "Numbers: the plan's numbers C1 R1 C2 N1 N2 (and c1,r1,c2,n1,n2) are\n"
    "PROBACC2's arguments and are read as PROBACC2 reads them: their whole\n"
    "parts are taken (50.9 counts as 50); \".\" (missing) or a value that is\n"
    "not finite is refused with exit code 3, a negative or inconsistent one\n"
    "with exit code 2, each with the module's reason. A single plan n,c is\n"
    "judged by the same rules. oc, assess and report take a double plan as\n"
    "the five numbers or as the one word c1,r1,c2,n1,n2, alike. Option\n"
    "values are strict: a count (--lot, --rectify, --points, --digits, ...)\n"
    "is a whole number written in digits within its range, a fraction\n"
    "(--aql, --ltpd, --alpha, --beta) lies strictly between 0 and 1 (--aql\n"
    "and --ltpd also as a percent with its sign: 1% is 0.01); no number is\n"
    "read in hexadecimal; any other value is a usage error (exit code 1).\n"
    "A lot (--lot, --rectify) smaller than a plan's samples is refused as\n"
    "PROBACC2 refuses such an N (exit code 2), and one given twice (by\n"
    "--standard and by --lot or --rectify) must be the same.\n";

// "[--module PATH] " for a command that loads the module.
constexpr std::string_view LOADS = "[--module PATH] ";

constexpr Command COMMANDS[] = {
    {"evaluate", "C1 R1 C2 N1 N2 P\nC1 R1 C2 N1 N2 D N", true, EVALUATE, false, false, run_evaluate},
    {"oc", "oc [C1 R1 C2 N1 N2] [options]", true, OC, true, true, run_oc},
    {"batch", "batch [FILE] [options]", true, BATCH, false, false, run_batch},
    {"info", "info", true, INFO, false, false, run_info},
    {"assess", "assess C1 R1 C2 N1 N2 --aql P1 --ltpd P2 [options]", true, ASSESS_HELP, true, true, run_assess},
    {"design", "design --aql P1 --ltpd P2 [options]", true, DESIGN_HELP, false, false, run_design},
    {"compare", "compare PLAN PLAN ... [options]", true, COMPARE_HELP, true, true, run_compare},
    {"report", "report C1 R1 C2 N1 N2 --html FILE [options]", true, REPORT_HELP, true, true, run_report},
    {"table", "table --lot-size N [--level L] --aql A [options]", false, TABLE_HELP, false, false, run_table},
    {"scheme", "scheme --lot-size N [--level L] --aql A [options]", false, SCHEME_HELP, false, false, run_scheme},
    {"switch", "switch [FILE] [options]", false, SWITCH_HELP, false, false, run_switch},
    {"verify", "verify [--report FILE] [--json] [options]", true, VERIFY, false, false, run_verify},
};

// The overview's usage lines: each command's, then help's and --version's.
std::string usage_lines() {
    std::string lines, names;
    auto line = [&](std::string_view text) {
        lines += (lines.empty() ? "Usage: probacc2 " : "       probacc2 ") + std::string(text) + "\n";
    };
    for (Command const& c : COMMANDS) {
        for (std::size_t start = 0; start <= c.synopsis.size();) {
            const std::size_t end = std::min(c.synopsis.find('\n', start), c.synopsis.size());
            line(std::string(c.loads_module ? LOADS : "") + std::string(c.synopsis.substr(start, end - start)));
            start = end + 1;
        }
        names += (names.empty() ? "" : "|") + std::string(c.name);
    }
    line("help [" + names + "]");
    line(std::string(LOADS) + "--version");
    return lines + "\n";
}

}  // namespace

std::span<Command const> commands() { return COMMANDS; }

Command const* find_command(std::string_view name) {
    if (name == "eval") name = "evaluate";
    for (Command const& c : COMMANDS)
        if (c.name == name) return &c;
    return nullptr;
}

std::string help_text(std::string const& command) {
    if (command.empty()) return usage_lines() + OVERVIEW + EXIT_CODES;
    Command const* c = find_command(command);
    if (!c) return {};
    std::string text(c->help);
    constexpr std::string_view MARK = "Options:\n";
    if (const std::size_t at = text.find(MARK); at != std::string::npos)
        text.insert(at + MARK.size(), option_lines(c->name) + (c->plan_numbers ? std::string("\n") + NUMBERS_RULE : ""));
    return text + EXIT_CODES;
}

}  // namespace cli
