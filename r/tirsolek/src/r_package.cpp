// The compiled half of the R package: one loaded module (the module file
// loaded through the reference host, as a host loads it), PROBACC2 over
// recycled R vectors, and the commands of the answers layer, an R list as
// the raw request and the record's tree as R lists. Nothing here computes
// an answer; the R half (R/) only names the fields and shapes the lists.
//
// R's errors unwind with longjmp, past any C++ destructor: every C++ value
// lives inside a block that ends before Rf_error is called.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>

#include "answers/assess.h"
#include "answers/compare.h"
#include "answers/design.h"
#include "answers/evaluate.h"
#include "answers/module_source.h"
#include "answers/oc.h"
#include "answers/raw_request.h"
#include "answers/readers.h"
#include "answers/refusal.h"
#include "answers/report.h"
#include "answers/scheme.h"
#include "answers/standard_reading.h"
#include "answers/switch.h"
#include "answers/table.h"
#include "numeric/host_values.h"
#include "plans/outcome.h"
#include "plans/sampling_tables.h"
#include "render/record_header.h"
#include "text/json_value.h"

namespace {

std::unique_ptr<answers::ModuleSource> loaded;

// R's NA (and any NaN, R's NaN included) as the module reads it: NA is the
// host's missing value, another NaN stays the NaN it is.
inline double argument_of(double v) { return R_IsNA(v) ? MISSING_VALUE : v; }

SEXP scalar_text(std::string const& s) { return Rf_ScalarString(Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8)); }

// The record's tree as R values: an object a named list, an array a list,
// a number a double, text a string, a bool a logical, null NULL.
SEXP r_value(text::JsonValue const& v) {
    using Kind = text::JsonValue::Kind;
    switch (v.kind()) {
        case Kind::Null: return R_NilValue;
        case Kind::Bool: return Rf_ScalarLogical(v.as_bool() ? TRUE : FALSE);
        case Kind::Whole:
        case Kind::Number: return Rf_ScalarReal(v.as_number());
        case Kind::Text: return scalar_text(v.as_text());
        case Kind::Array: {
            const R_xlen_t n = static_cast<R_xlen_t>(v.size());
            SEXP list = PROTECT(Rf_allocVector(VECSXP, n));
            for (R_xlen_t i = 0; i < n; ++i) SET_VECTOR_ELT(list, i, r_value(v.element(static_cast<std::size_t>(i))));
            UNPROTECT(1);
            return list;
        }
        case Kind::Object: {
            const R_xlen_t n = static_cast<R_xlen_t>(v.items().size());
            SEXP list = PROTECT(Rf_allocVector(VECSXP, n));
            SEXP names = PROTECT(Rf_allocVector(STRSXP, n));
            for (R_xlen_t i = 0; i < n; ++i) {
                const auto k = static_cast<std::size_t>(i);
                SET_VECTOR_ELT(list, i, r_value(v.items()[k]));
                std::string const& name = v.names()[k];
                SET_STRING_ELT(names, i, Rf_mkCharLenCE(name.data(), static_cast<int>(name.size()), CE_UTF8));
            }
            Rf_setAttrib(list, R_NamesSymbol, names);
            UNPROTECT(2);
            return list;
        }
    }
    return R_NilValue;
}

SEXP refusal_list(answers::Refusal const& r) {
    SEXP list = PROTECT(Rf_allocVector(VECSXP, 3));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 3));
    SET_VECTOR_ELT(list, 0, scalar_text(r.message));
    SET_VECTOR_ELT(list, 1, scalar_text(r.field));
    SET_VECTOR_ELT(list, 2, Rf_ScalarInteger(r.exit_code));
    SET_STRING_ELT(names, 0, Rf_mkChar("message"));
    SET_STRING_ELT(names, 1, Rf_mkChar("field"));
    SET_STRING_ELT(names, 2, Rf_mkChar("exit_code"));
    Rf_setAttrib(list, R_NamesSymbol, names);
    UNPROTECT(2);
    return list;
}

// list(record, NULL) or list(NULL, refusal).
SEXP outcome_pair(SEXP record, SEXP refusal) {
    PROTECT(record);
    PROTECT(refusal);
    SEXP pair = PROTECT(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(pair, 0, record);
    SET_VECTOR_ELT(pair, 1, refusal);
    UNPROTECT(3);
    return pair;
}

// An R list of length-one values as the raw request, by the one reading
// rule: NULL or NA is missing, TRUE a flag (FALSE leaves the field out), a
// string text as typed, a number a number. Anything else is refused by name.
answers::Result<answers::RawRequest> raw_request_of(SEXP fields, std::string const& command) {
    answers::RawRequest raw;
    raw.command = command;
    SEXP names = Rf_getAttrib(fields, R_NamesSymbol);
    const R_xlen_t n = Rf_xlength(fields);
    for (R_xlen_t i = 0; i < n; ++i) {
        const std::string name = Rf_translateCharUTF8(STRING_ELT(names, i));
        SEXP v = VECTOR_ELT(fields, i);
        if (Rf_isNull(v)) {
            raw.missing(name);
            continue;
        }
        if (Rf_xlength(v) != 1)
            return answers::usage_refusal(name + " takes one value (here " + std::to_string(Rf_xlength(v)) + ")", name);
        switch (TYPEOF(v)) {
            case LGLSXP:
                if (LOGICAL(v)[0] == NA_LOGICAL)
                    raw.missing(name);
                else if (LOGICAL(v)[0])
                    raw.flag(name);
                break;
            case INTSXP:
                if (INTEGER(v)[0] == NA_INTEGER)
                    raw.missing(name);
                else
                    raw.number(name, INTEGER(v)[0]);
                break;
            case REALSXP:
                if (R_IsNA(REAL(v)[0]))
                    raw.missing(name);
                else
                    raw.number(name, REAL(v)[0]);
                break;
            case STRSXP:
                if (STRING_ELT(v, 0) == NA_STRING)
                    raw.missing(name);
                else
                    raw.text(name, Rf_translateCharUTF8(STRING_ELT(v, 0)));
                break;
            default:
                return answers::usage_refusal(
                    name + " takes a number, a word or NA (here a " + Rf_type2char(TYPEOF(v)) + ")", name);
        }
    }
    return raw;
}

template <class Read, class Answer, class Value>
SEXP answer_of(answers::RawRequest const& raw, Read read, Answer answer, Value value) {
    const auto request = read(raw);
    if (!request.ok()) return outcome_pair(R_NilValue, refusal_list(request.refusal()));
    const auto record = answer(*loaded, *request);
    if (!record.ok()) return outcome_pair(R_NilValue, refusal_list(record.refusal()));
    return outcome_pair(r_value(value(*record)), R_NilValue);
}

// The report: its facts and its page, the record naming the package as the
// program that wrote it.
SEXP report_of(answers::RawRequest const& raw, std::string const& standard, std::string const& version) {
    auto request = answers::read_report(raw);
    if (!request.ok()) return outcome_pair(R_NilValue, refusal_list(request.refusal()));
    if (!standard.empty()) {
        const plans::StandardReference ref = answers::read_standard_reference(standard);
        if (!ref.request) return outcome_pair(R_NilValue, refusal_list(answers::usage_refusal(ref.error, "standard")));
        const plans::StandardLookup lookup = plans::look_up_standard_plan(*ref.request);
        if (!lookup.plan) return outcome_pair(R_NilValue, refusal_list(answers::usage_refusal(lookup.error, "standard")));
        request->standard = lookup.plan;
    }
    auto data = answers::answer_report(*loaded, *request);
    if (!data.ok()) return outcome_pair(R_NilValue, refusal_list(data.refusal()));
    render::RecordHeader& h = data->header;
    h.date_time = render::record_time(&h.date_from_environment);
    h.tool = "tirsolek R package";
    h.tool_version = version;
    const refhost::Identification id = loaded->identification();
    render::set_module_facts(&h, id.release, id.module_name, id.short_version, id.build_date, id.version_texts[15],
                             id.version_texts[1]);
    SEXP facts = PROTECT(r_value(answers::report_value(*data, *request)));
    SEXP page = PROTECT(scalar_text(answers::report_html(*data)));
    SEXP both = PROTECT(Rf_allocVector(VECSXP, 2));
    SET_VECTOR_ELT(both, 0, facts);
    SET_VECTOR_ELT(both, 1, page);
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(names, 0, Rf_mkChar("record"));
    SET_STRING_ELT(names, 1, Rf_mkChar("html"));
    Rf_setAttrib(both, R_NamesSymbol, names);
    UNPROTECT(4);
    return outcome_pair(both, R_NilValue);
}

// A plan's numbers as the module takes them: a double plan judged by the
// module, a single plan by the same rules; their whole parts, as a record.
SEXP judge_of(answers::RawRequest const& raw) {
    text::JsonValue record = text::JsonValue::object();
    if (raw.has("n")) {
        plans::Plan plan = plans::SinglePlan{};
        auto& single = std::get<plans::SinglePlan>(plan);
        if (auto r = answers::read_argument(raw, "n", 1, 2, &single.n)) return outcome_pair(R_NilValue, refusal_list(*r));
        if (auto r = answers::read_argument(raw, "c", 2, 2, &single.c)) return outcome_pair(R_NilValue, refusal_list(*r));
        if (auto r = answers::judge_plan(*loaded, &plan)) return outcome_pair(R_NilValue, refusal_list(*r));
        single = std::get<plans::SinglePlan>(plan);
        record.add("n", text::JsonValue::whole(single.n)).add("c", text::JsonValue::whole(single.c));
    } else {
        plans::DoublePlan plan;
        if (auto r = answers::read_plan_numbers(raw, &plan)) return outcome_pair(R_NilValue, refusal_list(*r));
        if (auto r = answers::judge_plan(*loaded, &plan)) return outcome_pair(R_NilValue, refusal_list(*r));
        record.add("c1", text::JsonValue::whole(plan.c1))
            .add("r1", text::JsonValue::whole(plan.r1))
            .add("c2", text::JsonValue::whole(plan.c2))
            .add("n1", text::JsonValue::whole(plan.n1))
            .add("n2", text::JsonValue::whole(plan.n2));
    }
    return outcome_pair(r_value(record), R_NilValue);
}

// The switching rules over the lots (CSV text: a header, then an id and a
// result, or an id and the defectives found, a row each).
SEXP switch_of(answers::RawRequest const& raw, std::string const& lots) {
    auto request = answers::read_switch(raw);
    if (!request.ok()) return outcome_pair(R_NilValue, refusal_list(request.refusal()));
    std::istringstream in(lots);
    if (auto refused = answers::read_lot_rows(in, &request->rows)) return outcome_pair(R_NilValue, refusal_list(*refused));
    const auto answer = answers::answer_switch(*request);
    if (!answer.ok()) return outcome_pair(R_NilValue, refusal_list(answer.refusal()));
    return outcome_pair(r_value(answers::switch_value(*answer)), R_NilValue);
}

SEXP scheme_of(answers::RawRequest const& raw) {
    const auto request = answers::read_scheme(raw);
    if (!request.ok()) return outcome_pair(R_NilValue, refusal_list(request.refusal()));
    if (auto refused = answers::check_scheme_cell(*loaded, *request)) return outcome_pair(R_NilValue, refusal_list(*refused));
    const auto answer = answers::answer_scheme(*loaded, *request);
    if (!answer.ok()) return outcome_pair(R_NilValue, refusal_list(answer.refusal()));
    return outcome_pair(r_value(answers::scheme_value(*answer)), R_NilValue);
}

SEXP not_loaded() {
    return outcome_pair(R_NilValue, refusal_list(answers::Refusal{"no module loaded", "", answers::EXIT_SYSTEM, false}));
}

// The command's reader and answer, by its name.
SEXP dispatch(SEXP command, SEXP fields, SEXP extra, SEXP version) {
    const std::string name = Rf_translateCharUTF8(STRING_ELT(command, 0));
    if (!loaded) return not_loaded();
    const auto raw = raw_request_of(fields, name);
    if (!raw.ok()) return outcome_pair(R_NilValue, refusal_list(raw.refusal()));
    if (name == "evaluate") return answer_of(*raw, answers::read_evaluate, answers::answer_evaluate, answers::evaluate_value);
    if (name == "oc") return answer_of(*raw, answers::read_oc, answers::answer_oc, answers::oc_value);
    if (name == "assess") return answer_of(*raw, answers::read_assess, answers::answer_assess, answers::assess_value);
    if (name == "compare") return answer_of(*raw, answers::read_compare, answers::answer_compare, answers::compare_value);
    if (name == "design") return answer_of(*raw, answers::read_design, answers::answer_design, answers::design_value);
    if (name == "table") {
        const auto request = answers::read_table(*raw);
        if (!request.ok()) return outcome_pair(R_NilValue, refusal_list(request.refusal()));
        const auto record = answers::answer_table(*request);
        if (!record.ok()) return outcome_pair(R_NilValue, refusal_list(record.refusal()));
        return outcome_pair(r_value(answers::table_value(*record)), R_NilValue);
    }
    if (name == "report")
        return report_of(*raw, Rf_translateCharUTF8(STRING_ELT(extra, 0)), Rf_translateCharUTF8(STRING_ELT(version, 0)));
    if (name == "switch") return switch_of(*raw, Rf_translateCharUTF8(STRING_ELT(extra, 0)));
    if (name == "scheme") return scheme_of(*raw);
    if (name == "judge") return judge_of(*raw);
    return outcome_pair(R_NilValue, refusal_list(answers::usage_refusal("no command '" + name + "'")));
}

}  // namespace

extern "C" {

// Loads the module file at path: NULL, or the reason it could not be loaded.
SEXP tirsolek_open(SEXP path) {
    std::string error;
    {
        const std::string file = Rf_translateCharUTF8(STRING_ELT(path, 0));
        try {
            auto source = std::make_unique<answers::ModuleSource>();
            if (source->open(file, &error))
                loaded = std::move(source);
            else if (error.empty())
                error = "cannot load the module " + file;
        } catch (std::exception const& e) {
            error = std::string("cannot load the module ") + file + ": " + e.what();
        }
    }
    if (error.empty()) return R_NilValue;
    return scalar_text(error);
}

// The loaded module's identification: file, module, version, release, build date, platform, build tag.
SEXP tirsolek_identification() {
    if (!loaded) return R_NilValue;
    const refhost::Identification id = loaded->identification();
    text::JsonValue record = text::JsonValue::object();
    record.add("file", text::JsonValue::text(loaded->path()))
        .add("module", text::JsonValue::text(id.module_name))
        .add("version", text::JsonValue::text(id.short_version))
        .add("release", text::JsonValue::text(id.release))
        .add("build_date", text::JsonValue::text(id.build_date))
        .add("platform", text::JsonValue::text(id.version_texts[15]))
        .add("build_tag", text::JsonValue::text(id.version_texts[1]))
        .add("sha256", text::JsonValue::text(loaded->file_sha256()));
    return r_value(record);
}

// PROBACC2 over recycled columns (5 plan columns, then p, or D and N), all
// doubles of positive length n_out at most the longest. Returns list(value,
// status, position): a refused element's value is NA, its status the
// module's and its position the argument it refused (0 when none was
// named). With stop, the first refusal's words instead (a string).
SEXP tirsolek_probacc2(SEXP columns, SEXP n_out, SEXP stop) {
    const int count = Rf_length(columns);
    const R_xlen_t n = static_cast<R_xlen_t>(Rf_asReal(n_out));
    const bool stop_first = Rf_asLogical(stop) == TRUE;
    if (!loaded) Rf_error("no module loaded");
    if (count < loaded->min_args() || count > loaded->max_args() || count > plans::MAX_ARGS)
        Rf_error("PROBACC2 takes %d to %d arguments, not %d", loaded->min_args(), loaded->max_args(), count);
    double const* data[plans::MAX_ARGS] = {};
    R_xlen_t length[plans::MAX_ARGS] = {};
    R_xlen_t at[plans::MAX_ARGS] = {};
    for (int k = 0; k < count; ++k) {
        SEXP column = VECTOR_ELT(columns, k);
        if (TYPEOF(column) != REALSXP || Rf_xlength(column) == 0) Rf_error("argument columns must be non-empty doubles");
        data[k] = REAL(column);
        length[k] = Rf_xlength(column);
    }
    SEXP value = PROTECT(Rf_allocVector(REALSXP, n));
    SEXP status = PROTECT(Rf_allocVector(INTSXP, n));
    SEXP position = PROTECT(Rf_allocVector(INTSXP, n));
    double* v = REAL(value);
    int* s = INTEGER(status);
    int* pos = INTEGER(position);
    R_xlen_t first_refused = -1;
    double args[plans::MAX_ARGS];
    for (R_xlen_t i = 0; i < n; ++i) {
        for (int k = 0; k < count; ++k) {
            args[k] = argument_of(data[k][at[k]]);
            if (++at[k] == length[k]) at[k] = 0;
        }
        const refhost::FrameCall c = loaded->call(args, count);
        const bool refused = c.raised || c.status != STATUS_OK;
        v[i] = refused ? NA_REAL : c.value;
        s[i] = c.status;
        pos[i] = refused && c.status == STATUS_INVALID_ARGUMENT && c.marked > 0 ? c.marked : 0;
        if (refused && first_refused < 0) {
            first_refused = i;
            if (stop_first) break;
        }
        if ((i & 0xFFFF) == 0xFFFF) R_CheckUserInterrupt();
    }
    if (stop_first && first_refused >= 0) {
        std::string words;
        {
            std::vector<double> call(static_cast<std::size_t>(count));
            for (int k = 0; k < count; ++k) call[static_cast<std::size_t>(k)] = argument_of(data[k][first_refused % length[k]]);
            words = "element " + std::to_string(first_refused + 1) + ": " + plans::describe(loaded->evaluate(call));
        }
        UNPROTECT(3);
        return scalar_text(words);
    }
    SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(out, 0, value);
    SET_VECTOR_ELT(out, 1, status);
    SET_VECTOR_ELT(out, 2, position);
    UNPROTECT(4);
    return out;
}

// One command through its reader and answer: list(record, NULL) or
// list(NULL, refusal). fields: a named list of length-one values. extra:
// for report a table reference (or ""), for switch the lots as CSV text.
SEXP tirsolek_answer(SEXP command, SEXP fields, SEXP extra, SEXP version) {
    // No C++ exception may reach R: one that the layer lets through (memory
    // exhausted) becomes a refusal.
    try {
        return dispatch(command, fields, extra, version);
    } catch (std::exception const& e) {
        return outcome_pair(R_NilValue, refusal_list(answers::Refusal{e.what(), "", answers::EXIT_SYSTEM, false}));
    }
}


// Decimal texts read as the C++ library reads them (correctly rounded);
// an empty or unreadable text is NA.
SEXP tirsolek_read_doubles(SEXP texts) {
    const R_xlen_t n = Rf_xlength(texts);
    SEXP out = PROTECT(Rf_allocVector(REALSXP, n));
    double* o = REAL(out);
    for (R_xlen_t i = 0; i < n; ++i) {
        SEXP t = STRING_ELT(texts, i);
        o[i] = NA_REAL;
        if (t == NA_STRING) continue;
        char const* s = CHAR(t);
        const std::size_t len = std::char_traits<char>::length(s);
        double d = 0;
        const auto r = std::from_chars(s, s + len, d);
        if (r.ec == std::errc() && r.ptr == s + len && len > 0) o[i] = d;
    }
    UNPROTECT(1);
    return out;
}

}  // extern "C"

namespace {

// An entry point as R's table of routines holds it (through void (*)(),
// the function pointer type any other converts to and back).
template <class F>
DL_FUNC entry(F* f) {
    return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

extern "C" {

static R_CallMethodDef const CALLS[] = {
    {"tirsolek_open", entry(&tirsolek_open), 1},
    {"tirsolek_identification", entry(&tirsolek_identification), 0},
    {"tirsolek_probacc2", entry(&tirsolek_probacc2), 3},
    {"tirsolek_answer", entry(&tirsolek_answer), 4},
    {"tirsolek_read_doubles", entry(&tirsolek_read_doubles), 1},
    {nullptr, nullptr, 0},
};

void R_init_tirsolek(DllInfo* dll) {
    R_registerRoutines(dll, nullptr, CALLS, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}

}  // extern "C"
