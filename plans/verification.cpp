#include "plans/verification.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "plans/accuracy.h"
#include "plans/design.h"
#include "plans/measures.h"
#include "plans/oc_curve.h"
#include "plans/plan.h"
#include "text/file_name.h"
#include "text/numbers.h"
#include "text/sha256.h"

namespace plans {

namespace {

constexpr ReferenceTable TABLES[] = {
    {"PROBACC2, binomial", "probacc2_reference.txt", "make_probacc2_reference.py",
     "exact sums in rational arithmetic (Python fractions), rounded once to double",
     "the documented accuracy for n1"},
    {"PROBACC2, lot size", "probacc2_reference.txt", "make_probacc2_reference.py",
     "exact sums in rational arithmetic (Python fractions), rounded once to double",
     "the documented accuracy for N"},
    {"plan measures", "measures_reference.txt", "make_measures_reference.py",
     "exact fractions; the AOQL of binomial plans with mpmath at 50 digits",
     "probabilities and the AOQL: the accuracy for the size; ASN and ATI: that times n1 + n2 + N; "
     "where the AOQL lies: 1e-5 relative (p), exact (D)"},
    {"risk points", "cli_reference.txt", "make_cli_reference.py",
     "bisection on the exact polynomial with mpmath at 50 digits (p); exact fractions (D)",
     "p: the accuracy for n1 divided by the slope of the OC curve there; D: exact"},
    {"designs", "design_reference.txt", "make_design_reference.py",
     "exhaustive search of a small space with mpmath at 40 digits (binomial) and exact fractions (lot size)",
     "the plan: exact; its ASN: the accuracy for the size times n1 + n2"},
    {"release results", RELEASE_RESULTS_FILE, "",
     "PROBACC2's results on the rows of probacc2_reference.txt when this release was built",
     "the status and every bit of the result"},
};

// One line of a table, cut at blanks, with its number in the file.
struct Line {
    int number = 0;
    std::vector<std::string> words;
};

// The bytes of a table's file, read whole; false (and *error) when the file
// cannot be opened or read, or differs from the build's digest of it.
bool read_table(VerifyRequest const& q, char const* file, std::string* bytes, std::string* sha256,
                std::string* error);

// Every line that is not blank or a comment.
std::vector<Line> lines_of(std::string const& bytes) {
    std::vector<Line> lines;
    std::istringstream in(bytes);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty() || text[0] == '#') continue;
        Line line{number, {}};
        std::istringstream words(text);
        std::string w;
        while (words >> w) line.words.push_back(w);
        if (!line.words.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

bool read_table(VerifyRequest const& q, char const* file, std::string* bytes, std::string* sha256,
                std::string* error) {
    const std::string path = q.directory + "/" + file;
    std::ifstream in(text::path_from_utf8(path), std::ios::binary);
    if (!in) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    bytes->clear();
    char buffer[1 << 16];
    errno = 0;
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) bytes->append(buffer, static_cast<std::size_t>(in.gcount()));
    if (!in.eof()) {  // a read error, or a folder in the file's place
        *error = "cannot read " + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    *sha256 = text::sha256_hex(*bytes);
    for (ReferenceDigest const& d : q.digests) {
        if (std::string_view(d.file) != file) continue;
        const std::size_t rows = lines_of(*bytes).size();
        if (*sha256 != d.sha256 || rows != d.rows) {
            *error = std::string(file) + " is not the table this build installed (" + std::to_string(d.rows) +
                     " rows, SHA-256 " + d.sha256 + "; this file: " + std::to_string(rows) + " rows, SHA-256 " +
                     *sha256 + "): reinstall it, or give tables of your own with --references DIR";
            return false;
        }
    }
    return true;
}

// The rows of a table's file; false (and *error) when it cannot be read,
// differs from its digest or holds no rows.
bool read_lines(VerifyRequest const& q, char const* file, std::vector<Line>* lines, std::string* sha256,
                std::string* error) {
    std::string bytes;
    if (!read_table(q, file, &bytes, sha256, error)) return false;
    *lines = lines_of(bytes);
    if (lines->empty()) {
        *error = q.directory + "/" + file + " holds no rows";
        return false;
    }
    return true;
}

// A number of a table: decimal or hexadecimal floating point, all of the word.
bool number_of(std::string const& word, double* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(word.c_str(), &end);
    return !word.empty() && end == word.c_str() + word.size();
}

// The numbers of words[from, to); false when one is not a number.
bool numbers_of(Line const& line, std::size_t from, std::size_t to, std::vector<double>* out) {
    if (line.words.size() < to) return false;
    out->clear();
    for (std::size_t i = from; i < to; ++i) {
        double v;
        if (!number_of(line.words[i], &v)) return false;
        out->push_back(v);
    }
    return true;
}

std::string call_text(std::vector<double> const& args) {
    std::string s = "PROBACC2(";
    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + text::shortest(args[i]);
    return s + ")";
}

// Collects a table's comparisons row by row.
class Checker {
public:
    Checker(TableResult* result, VerifyRequest const& request) : r_(result), on_row_(request.on_row) {}

    void begin_row(int line, std::string row) {
        line_ = line;
        row_ = std::move(row);
        row_ok_ = true;
        if (on_row_) on_row_(line_, row_);
    }
    void end_row() {
        ++r_->rows;
        if (row_ok_) ++r_->passed;
    }
    // |obtained - expected| <= bound.
    void near(std::string const& quantity, double obtained, double expected, double bound) {
        const double error = std::fabs(obtained - expected);
        const bool ok = error <= bound;  // false for NaN
        note(ok, error, bound);
        if (!ok) fail(quantity, text::shortest(expected), text::shortest(obtained), error, bound);
    }
    void exact(std::string const& quantity, std::string const& obtained, std::string const& expected) {
        const bool ok = obtained == expected;
        if (!ok) {
            note(false, 0, 0);
            fail(quantity, expected, obtained, 0, 0);
        }
    }
    void exact(std::string const& quantity, double obtained, double expected) {
        exact(quantity, text::shortest(obtained), text::shortest(expected));
    }
    // A call that failed where a value was expected.
    void failed(std::string const& quantity, std::string const& why) {
        note(false, 0, 0);
        fail(quantity, "a value", why, 0, 0);
    }

private:
    void note(bool ok, double error, double bound) {
        // The worst comparison: the largest error against its bound (above
        // 1 for a failure, so that a failure beats any pass); a failure
        // without a bound or with a NaN error above them all.
        const double ratio = bound > 0 && !std::isnan(error) ? error / bound : ok ? 0.0 : HUGE_VAL;
        if (r_->worst_row.empty() || ratio > worst_ratio_) {
            worst_ratio_ = ratio;
            r_->worst_error = error;
            r_->worst_bound = bound;
            r_->worst_row = row_;
        }
    }
    void fail(std::string const& quantity, std::string expected, std::string obtained, double error, double bound) {
        row_ok_ = false;
        ++r_->failure_count;
        if (r_->failures.size() < MAX_FAILURES_KEPT)
            r_->failures.push_back({line_, row_, quantity, std::move(expected), std::move(obtained), error, bound});
    }
    TableResult* r_;
    std::function<void(int, std::string const&)> const& on_row_;
    int line_ = 0;
    std::string row_;
    bool row_ok_ = true;
    double worst_ratio_ = -1;
};

std::string unreadable_line(ReferenceTable const& t, Line const& line) {
    return std::string(t.file) + " line " + std::to_string(line.number) + " cannot be read";
}

// probacc2_reference.txt: group args c1 r1 c2 n1 n2 a6 a7 P.
struct ProbaccRow {
    int line;
    std::vector<double> args;
    double exact;
};
bool probacc2_rows(VerifyRequest const& q, std::vector<ProbaccRow>* rows, std::string* sha256, std::string* error) {
    ReferenceTable const& t = TABLES[0];
    std::vector<Line> lines;
    if (!read_lines(q, t.file, &lines, sha256, error)) return false;
    for (Line const& line : lines) {
        std::vector<double> v;
        if (line.words.size() != 10 || !numbers_of(line, 0, 10, &v) || (v[1] != 6 && v[1] != 7)) {
            *error = unreadable_line(t, line);
            return false;
        }
        const int count = static_cast<int>(v[1]);
        rows->push_back({line.number, std::vector<double>(v.begin() + 2, v.begin() + 2 + count), v[9]});
    }
    return true;
}

void check_probacc2(AcceptanceSource& source, VerifyRequest const& q, std::vector<ProbaccRow> const& rows, int count,
                    TableResult* r) {
    Checker check(r, q);
    for (ProbaccRow const& row : rows) {
        if (static_cast<int>(row.args.size()) != count) continue;
        check.begin_row(row.line, call_text(row.args));
        const Outcome o = source.evaluate(row.args);
        if (!o.ok())
            check.failed("P(accept)", describe(o));
        else
            check.near("P(accept)", o.value, row.exact,
                       accuracy_bound(count == 7 ? ModelKind::LotSize : ModelKind::Binomial,
                                      accuracy_size(row.args.data(), count)));
        check.end_row();
    }
}

Model model_named(std::string const& name, double L) {
    return name == "lot" ? Model::lot_of(L) : Model::binomial(L);
}

double size_of(DoublePlan const& plan, Model const& model) { return model.lot_size_model() ? model.N : plan.n1; }
double size_of(SinglePlan const& plan, Model const& model) { return model.lot_size_model() ? model.N : plan.n; }

// measures_reference.txt: double, single and aoql rows (tools/make_measures_reference.py).
bool check_measures(AcceptanceSource& source, VerifyRequest const& q, TableResult* r, std::string* error) {
    ReferenceTable const& t = r->table;
    std::vector<Line> lines;
    if (!read_lines(q, t.file, &lines, &r->sha256, error)) return false;
    Checker check(r, q);
    for (Line const& line : lines) {
        std::vector<std::string> const& w = line.words;
        std::vector<double> v;
        const std::string kind = w[0];
        if (kind == "double" && w.size() == 18 && numbers_of(line, 2, 18, &v)) {
            const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
            const Model model = model_named(w[1], v[6]);
            check.begin_row(line.number, std::string(model.name()) + " " + plan_text(plan) + " at " +
                                             model.quality_name() + " = " + w[7] + ", lot " + w[8]);
            Outcome failure;
            const auto m = double_plan_measures(source, plan, model, v[5], &failure);
            if (!m) {
                check.failed("measures", describe(failure));
            } else {
                const double eps = accuracy_bound(model.kind, size_of(plan, model));
                const double count_eps = eps * (plan.n1 + plan.n2 + v[6]);
                const double got[] = {m->pa, m->pa1, m->pa2, m->p2, m->pr1, m->asn, m->asn_curtailed, m->aoq, m->ati};
                static char const* const names[] = {"Pa", "Pa1", "Pa2", "P2", "Pr1", "ASN", "curtailed ASN", "AOQ", "ATI"};
                for (int i = 0; i < 9; ++i)
                    check.near(names[i], got[i], v[7 + i], i == 5 || i == 6 || i == 8 ? count_eps : eps);
            }
            check.end_row();
        } else if (kind == "single" && w.size() == 9 && numbers_of(line, 2, 9, &v)) {
            const SinglePlan plan{v[0], v[1]};
            const Model model = model_named(w[1], v[3]);
            check.begin_row(line.number, std::string(model.name()) + " single plan " + plan_text(plan) + " at " +
                                             model.quality_name() + " = " + w[4] + ", lot " + w[5]);
            const Measures m = single_plan_measures(plan, model, v[2]);
            const double eps = accuracy_bound(model.kind, size_of(plan, model));
            check.near("Pa", m.pa, v[4], eps);
            check.near("AOQ", m.aoq, v[5], eps);
            check.near("ATI", m.ati, v[6], eps * (plan.n + v[3]));
            check.end_row();
        } else if (kind == "aoql" && w.size() >= 3 && (w[1] == "double" || w[1] == "single")) {
            const bool single = w[1] == "single";
            const std::size_t n = single ? 8 : 11;
            if (w.size() != n || !numbers_of(line, 3, n, &v)) {
                *error = unreadable_line(t, line);
                return false;
            }
            const Model model = model_named(w[2], v[single ? 2 : 5]);
            const double want = v[v.size() - 2], want_x = v.back();
            Aoql got;
            double eps;
            if (single) {
                const SinglePlan plan{v[0], v[1]};
                check.begin_row(line.number, std::string(model.name()) + " single plan " + plan_text(plan) +
                                                 ", AOQL for lots of " + w[5]);
                got = single_plan_aoql(plan, model);
                eps = accuracy_bound(model.kind, size_of(plan, model));
            } else {
                const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
                check.begin_row(line.number,
                                std::string(model.name()) + " " + plan_text(plan) + ", AOQL for lots of " + w[8]);
                Outcome failure;
                const auto a = double_plan_aoql(source, plan, model, &failure);
                eps = accuracy_bound(model.kind, size_of(plan, model));
                if (!a) {
                    check.failed("AOQL", describe(failure));
                    check.end_row();
                    continue;
                }
                got = *a;
            }
            check.near("AOQL", got.aoql, want, eps);
            if (model.lot_size_model())
                check.exact("D of the AOQL", got.x, want_x);
            else
                check.near("p of the AOQL", got.x, want_x, 1e-5 * want_x);
            check.end_row();
        } else {
            *error = unreadable_line(t, line);
            return false;
        }
    }
    return true;
}

// cli_reference.txt: the risk rows (the value rows repeat probacc2_reference.txt).
bool check_risk_points(AcceptanceSource& source, VerifyRequest const& q, TableResult* r, std::string* error) {
    ReferenceTable const& t = r->table;
    std::vector<Line> lines;
    if (!read_lines(q, t.file, &lines, &r->sha256, error)) return false;
    Checker check(r, q);
    for (Line const& line : lines) {
        std::vector<std::string> const& w = line.words;
        if (w[0] == "value") continue;
        const bool lot = w.size() == 10 && w[1] == "lot";
        std::vector<double> v;
        if (w[0] != "risk" || !(lot || (w.size() == 9 && w[1] == "binomial")) || !numbers_of(line, 2, w.size(), &v)) {
            *error = unreadable_line(t, line);
            return false;
        }
        const DoublePlan plan{v[0], v[1], v[2], v[3], v[4]};
        const Model model = lot ? Model::lot_of(v[5]) : Model::binomial();
        const double target = v[v.size() - 2], want = v.back();
        check.begin_row(line.number, std::string(model.name()) + " " + plan_text(plan, model) +
                                         ", P(accept) = " + w[w.size() - 2]);
        const auto pa = [&](double x) {
            const Outcome o = source.evaluate(probacc2_arguments(plan, model, x));
            return o.ok() ? o.value : std::nan("");
        };
        const RiskPoint got = lot ? lot_risk_point(pa, target, target > 0.5, model.N) : binomial_risk_point(pa, target);
        if (!got.exists()) {
            check.failed(model.quality_name(), got.absent);
        } else if (lot) {
            check.exact("D", got.x, want);
        } else {
            // A value of P(accept) off by at most eps moves the point by at
            // most about eps over the curve's slope there.
            const double h = want * 1e-4;
            const double slope = std::fabs(pa(want + h) - pa(want - h)) / (2 * h);
            const double eps = accuracy_bound(model.kind, plan.n1);
            check.near("p", got.x, want, eps / slope + 2 * std::nextafter(want, 1.0) - 2 * want);
        }
        check.end_row();
    }
    return true;
}

SecondSample second_sample_of(std::string const& s) { return second_sample_of_word(s).value_or(SecondSample::Free); }
DesignObjective objective_of(std::string const& s) { return objective_of_word(s).value_or(DesignObjective::AsnMax); }

// design_reference.txt: design <model> <N> <aql> <alpha> <ltpd> <beta> <n2> <r1> <minimise> <max_c>, then the plan
// and its ASN, or "none".
bool check_designs(AcceptanceSource& source, VerifyRequest const& q, TableResult* r, std::string* error) {
    ReferenceTable const& t = r->table;
    std::vector<Line> lines;
    if (!read_lines(q, t.file, &lines, &r->sha256, error)) return false;
    Checker check(r, q);
    for (Line const& line : lines) {
        std::vector<std::string> const& w = line.words;
        std::vector<double> v, best;
        const bool none = w.size() == 12 && w[11] == "none";
        double max_c = 0;
        if (w[0] != "design" || !(none || w.size() == 17) || !numbers_of(line, 2, 7, &v) ||
            !number_of(w[10], &max_c) || (!none && !numbers_of(line, 11, 17, &best))) {
            *error = unreadable_line(t, line);
            return false;
        }
        DesignRequest q;
        // "lot" the lot-size model, "remaining" with the second sample from the remaining lot.
        q.model = w[1] == "binomial" ? Model::binomial()
                                     : Model::lot_of(v[0], w[1] == "remaining" ? SecondDraw::RemainingLot : SecondDraw::WholeLot);
        q.aql = v[1], q.alpha = v[2], q.ltpd = v[3], q.beta = v[4];
        q.n2 = second_sample_of(w[7]);
        q.r1_free = w[8] == "free";
        q.minimise = objective_of(w[9]);
        q.max_c = max_c;
        check.begin_row(line.number, std::string(q.model.name()) + (q.model.lot_size_model() ? " N = " + w[2] : "") +
                                         (q.model.remaining_lot() ? ", second sample from the remaining lot" : "") +
                                         ", AQL " + w[3] + " (alpha " + w[4] + "), LTPD " + w[5] + " (beta " + w[6] +
                                         "), n2 " + w[7] + ", r1 " + w[8] + ", least " + w[9] + ", c2 up to " + w[10]);
        Outcome failure;
        const auto got = design_double(source, q, &failure);
        if (!got) {
            check.failed("plan", describe(failure));
        } else if (none) {
            check.exact("plan", got->found ? plan_text(got->plan) : "none", "none");
        } else {
            const DoublePlan want{best[0], best[1], best[2], best[3], best[4]};
            check.exact("plan", got->found ? plan_text(got->plan) : "none", plan_text(want));
            if (got->found)
                check.near("ASN", got->objective, best[5],
                           accuracy_bound(q.model.kind, size_of(want, q.model)) * (want.n1 + want.n2));
        }
        check.end_row();
    }
    return true;
}

std::string hex_bits(double x) {
    char s[24];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
    return s;
}

// A result as the release results compare it: every bit, and the value.
std::string bits_text(double x) { return text::shortest(x) + " (bits " + hex_bits(x) + ")"; }

constexpr char const RUNTIME_LINE[] = "# C runtime: ";
constexpr char const NOT_RECORDED_LINE[] = "# Not recorded: ";

// release_results.txt: the header names the C runtime, then one line a row
// of probacc2_reference.txt: its line number there, the status and the
// result's bits. A build that could not run its module writes only a header
// that says so.
bool check_release_results(AcceptanceSource& source, std::vector<ProbaccRow> const& rows, VerifyRequest const& q,
                           TableResult* r, std::string* error) {
    std::string bytes;
    if (!read_table(q, RELEASE_RESULTS_FILE, &bytes, &r->sha256, error)) return false;
    std::string first = bytes.substr(0, bytes.find('\n'));
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first.rfind(NOT_RECORDED_LINE, 0) == 0) {
        r->skipped = "not recorded by the build that made this copy: " + first.substr(sizeof NOT_RECORDED_LINE - 1);
        return true;
    }
    if (first.rfind(RUNTIME_LINE, 0) != 0) {
        *error = std::string(RELEASE_RESULTS_FILE) + " line 1 cannot be read";
        return false;
    }
    const std::string recorded = first.substr(sizeof RUNTIME_LINE - 1);
    const std::vector<Line> lines = lines_of(bytes);
    if (lines.size() != rows.size()) {
        *error = std::string(RELEASE_RESULTS_FILE) + " holds " + std::to_string(lines.size()) + " rows, " +
                 TABLES[0].file + " " + std::to_string(rows.size());
        return false;
    }
    if (recorded != q.c_runtime) {
        r->skipped = "recorded on " + recorded + ", this machine runs " + q.c_runtime +
                     ": results may differ in the last bits, so only the accuracy tables judge them";
        return true;
    }
    Checker check(r, q);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Line const& line = lines[i];
        if (line.words.size() != 3 || line.words[0] != std::to_string(rows[i].line)) {
            *error = unreadable_line(r->table, line);
            return false;
        }
        check.begin_row(line.number, call_text(rows[i].args));
        const Outcome o = source.evaluate(rows[i].args);
        check.exact("status", std::to_string(o.status), line.words[1]);
        std::uint64_t want = 0;
        if (std::sscanf(line.words[2].c_str(), "%" SCNx64, &want) != 1) {
            *error = unreadable_line(r->table, line);
            return false;
        }
        check.exact("result", bits_text(o.value), bits_text(std::bit_cast<double>(want)));
        check.end_row();
    }
    return true;
}

}  // namespace

std::span<ReferenceTable const> reference_tables() { return TABLES; }

TableResult verify_table(AcceptanceSource& source, VerifyRequest const& request, std::size_t index) {
    TableResult r;
    if (index >= std::size(TABLES)) return r;
    r.table = TABLES[index];
    std::string error;
    // The PROBACC2 rows feed both models' tables and the release results.
    std::vector<ProbaccRow> rows;
    const bool on_probacc2_rows = index == 0 || index == 1 || index == 5;
    if (index == 5 && !request.release_results) {
        r.skipped = "not asked for";
    } else if (on_probacc2_rows && !probacc2_rows(request, &rows, &r.sha256, &error)) {
        r.error = error;
    } else if (index == 0 || index == 1) {
        check_probacc2(source, request, rows, index == 0 ? 6 : 7, &r);
    } else if (index == 2) {
        if (!check_measures(source, request, &r, &error)) r.error = error;
    } else if (index == 3) {
        if (!check_risk_points(source, request, &r, &error)) r.error = error;
    } else if (index == 4) {
        if (!check_designs(source, request, &r, &error)) r.error = error;
    } else if (!check_release_results(source, rows, request, &r, &error)) {
        r.error = error;
    }
    // A table that could not be read keeps no partial counts.
    if (!r.error.empty()) r.rows = r.passed = 0, r.failures.clear(), r.failure_count = 0;
    return r;
}

std::vector<TableResult> verify_tables(AcceptanceSource& source, VerifyRequest const& request) {
    std::vector<TableResult> results;
    for (std::size_t i = 0; i < std::size(TABLES); ++i) results.push_back(verify_table(source, request, i));
    return results;
}

bool all_passed(std::vector<TableResult> const& results) {
    return !results.empty() && std::all_of(results.begin(), results.end(), [](TableResult const& r) { return r.ok(); });
}

bool any_unreadable(std::vector<TableResult> const& results) {
    return std::any_of(results.begin(), results.end(), [](TableResult const& r) { return !r.error.empty(); });
}

std::string record_release_results(AcceptanceSource& source, std::string const& directory,
                                   std::string const& c_runtime, std::string* error) {
    std::vector<ProbaccRow> rows;
    VerifyRequest q;
    q.directory = directory;
    std::string sha256;
    if (!probacc2_rows(q, &rows, &sha256, error)) return {};
    std::string out = std::string(RUNTIME_LINE) + c_runtime + "\n";
    out += "# PROBACC2 on every row of probacc2_reference.txt as this release's module gave it:\n";
    out += "# the row's line there, the status, the result's bits (hexadecimal)\n";
    for (ProbaccRow const& row : rows) {
        const Outcome o = source.evaluate(row.args);
        out += std::to_string(row.line) + " " + std::to_string(o.status) + " " + hex_bits(o.value) + "\n";
    }
    return out;
}

}  // namespace plans
