#include "web/core/page_fields.h"

#include <cmath>

#include "answers/readers.h"
#include "numeric/limits.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"
#include "numeric/host_values.h"

namespace page {

using plans::DesignRequest;
using plans::DoublePlan;
using plans::Model;
using text::NumberText;
using text::parse_number;
using text::shortest;

std::string Request::field(std::string const& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

Request parse_request(std::string const& text) {
    Request r;
    std::size_t from = 0;
    bool first = true;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        if (first) {
            r.command = line;
            first = false;
        } else if (const auto eq = line.find('='); eq != std::string::npos) {
            r.fields[line.substr(0, eq)] = line.substr(eq + 1);
        } else if (!line.empty()) {
            r.flags.insert(line);
        }
        from = end + 1;
    }
    return r;
}

answers::RawRequest raw_request(Request const& r) {
    answers::RawRequest raw;
    // "record oc": the command a refusal names.
    raw.command = r.command.rfind("record ", 0) == 0 ? r.command.substr(7) : r.command;
    for (auto const& [name, value] : r.fields) raw.text(name, value);
    for (std::string const& name : r.flags) raw.flag(name);
    return raw;
}

answers::RawRequest plan_raw_request(Request const& r) {
    answers::RawRequest raw;
    raw.command = r.command == "plan" ? "oc" : r.command;
    for (char const* name : {"c1", "r1", "c2", "n1", "n2"}) raw.text(name, r.field(name));
    const std::string kind = r.field("model");
    if (kind == "lot") raw.text("lot", r.field("lot"));
    else if (r.has("rectify")) raw.text("rectify", r.field("rectify"));
    raw.flag("json");
    return raw;
}

namespace {

// A number from a field: any the tool reads (the plan's values and the
// quality go to PROBACC2 as they are, and it refuses what it cannot take).
std::optional<FieldError> read_number(Request const& r, std::string const& name, double* value) {
    const NumberText n = parse_number(r.field(name), MISSING_VALUE);
    if (!n.ok) return FieldError{name, n.error};
    *value = n.value;
    return std::nullopt;
}

// A whole lot size from 2 to the largest count the kernels take.
std::optional<FieldError> read_lot_size(Request const& r, std::string const& name, char const* label, double* size) {
    const NumberText n = parse_number(r.field(name), MISSING_VALUE);
    if (!n.ok) return FieldError{name, n.error};
    if (!(n.value >= 2 && n.value <= LARGEST_PARAMETER) || n.value != std::floor(n.value))
        return FieldError{name, std::string(label) + " takes a whole lot size from 2 to " + shortest(LARGEST_PARAMETER) +
                                    " (here " + text::quoted_input(r.field(name)) + ")"};
    *size = n.value;
    return std::nullopt;
}

// A proportion or a risk strictly between 0 and 1.
std::optional<FieldError> read_fraction(Request const& r, std::string const& name, char const* label, double* value) {
    const NumberText n = parse_number(r.field(name), MISSING_VALUE);
    if (!n.ok) return FieldError{name, n.error};
    if (!(n.value > 0 && n.value < 1))
        return FieldError{name, std::string(label) + " takes a number between 0 and 1 (here " +
                                    text::quoted_input(r.field(name)) + ")"};
    *value = n.value;
    return std::nullopt;
}

}  // namespace

std::string argument_field(int position) {
    static char const* const names[] = {"c1", "r1", "c2", "n1", "n2", "quality", "lot"};
    return position >= 1 && position <= 7 ? names[position - 1] : "";
}

std::optional<FieldError> read_plan(Request const& r, DoublePlan* plan, Model* model) {
    double* values[5] = {&plan->c1, &plan->r1, &plan->c2, &plan->n1, &plan->n2};
    for (int i = 0; i < 5; ++i)
        if (auto e = read_number(r, argument_field(i + 1), values[i])) return e;
    const std::string kind = r.field("model");
    if (kind == "lot") {
        double N = 0;
        if (auto e = read_lot_size(r, "lot", "N", &N)) return e;
        *model = Model::lot_of(N);
    } else if (kind.empty() || kind == "binomial") {
        *model = Model::binomial();
        if (r.has("rectify")) {
            double L = 0;
            if (auto e = read_lot_size(r, "rectify", "The lot size for rectifying inspection", &L)) return e;
            if (std::isfinite(plan->n1 + plan->n2) && L < std::floor(plan->n1) + std::floor(plan->n2))
                return FieldError{"rectify", "the lot must hold both samples (n1 + n2 = " +
                                                 shortest(std::floor(plan->n1) + std::floor(plan->n2)) + ")"};
            model->rectify = L;
        }
    } else {
        return FieldError{"model", "the model is binomial or lot (here " + text::quoted_input(kind) + ")"};
    }
    return std::nullopt;
}

std::optional<FieldError> read_quality(Request const& r, Model const&, double* x) {
    return read_number(r, "quality", x);
}

std::optional<FieldError> read_points(Request const& r, DesignRequest* request) {
    if (auto e = read_fraction(r, "aql", "The AQL", &request->aql)) return e;
    if (r.has("alpha"))
        if (auto e = read_fraction(r, "alpha", "α", &request->alpha)) return e;
    if (auto e = read_fraction(r, "ltpd", "The LTPD", &request->ltpd)) return e;
    if (r.has("beta"))
        if (auto e = read_fraction(r, "beta", "β", &request->beta)) return e;
    if (!(request->aql < request->ltpd)) return FieldError{"ltpd", "the AQL must lie below the LTPD"};
    return std::nullopt;
}

std::optional<FieldError> read_design(Request const& r, DesignRequest* request) {
    if (auto e = read_points(r, request)) return e;
    const std::string n2 = r.field("n2");
    if (n2 == "equal" || n2.empty()) request->n2 = plans::SecondSample::Equal;
    else if (n2 == "double") request->n2 = plans::SecondSample::Double;
    else if (n2 == "free") request->n2 = plans::SecondSample::Free;
    else return FieldError{"n2", "the second sample is equal, double or free"};
    const std::string r1 = r.field("r1");
    if (r1 == "free") request->r1_free = true;
    else if (r1 != "c2+1" && !r1.empty()) return FieldError{"r1", "r1 is c2+1 or free"};
    const std::string objective = r.field("objective");
    if (objective == "asn-aql" || objective.empty()) request->minimise = plans::DesignObjective::AsnAql;
    else if (objective == "asn-ltpd") request->minimise = plans::DesignObjective::AsnLtpd;
    else if (objective == "asn-max") request->minimise = plans::DesignObjective::AsnMax;
    else return FieldError{"objective", "the objective is asn-aql, asn-ltpd or asn-max"};
    if (r.has("max_calls")) {
        answers::RawRequest raw;
        raw.text("max_calls", r.field("max_calls"));
        double calls = 0;
        if (auto no = answers::read_count(raw, "max_calls", answers::MAX_CALLS_RANGE, &calls))
            return FieldError{"max_calls", no->message};
        request->max_calls = static_cast<std::int64_t>(calls);
    }
    if (r.has("lot")) {
        double N = 0;
        if (auto e = read_lot_size(r, "lot", "N", &N)) return e;
        request->model = Model::lot_of(N);
        if (!(request->aql_x() < request->ltpd_x()))
            return FieldError{"lot", "in a lot of " + shortest(N) + " the AQL and the LTPD give D = " +
                                         shortest(request->aql_x()) + " and D = " + shortest(request->ltpd_x()) +
                                         " (D = round(P N)); they must differ"};
    }
    return std::nullopt;
}

}  // namespace page
