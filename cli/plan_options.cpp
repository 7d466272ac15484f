#include "cli/plan_options.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/output.h"
#include "numeric/host_values.h"
#include "text/numbers.h"
#include "text/quote.h"
#include "text/read_number.h"

namespace cli {

using namespace plans;
using text::NumberText;
using text::parse_number;
using text::parse_whole;
using text::quoted_input;
using text::shortest;

namespace {

// The shared options' readers read the entry every command but those of
// its own scope reads.
OptionEntry const& entry_of(std::string const& option) {
    static const OptionEntry unknown{"", "", ValueKind::Word, 0, 0, ""};
    OptionEntry const* entry = find_option(option, "");
    return entry ? *entry : unknown;
}

// "--points takes a whole number from 2 to 100000 (here '1.5')"
int refuse_value(ScannedWords const& scanned, std::string const& option, std::string const& command) {
    return usage_error(option + " takes " + accepted_values(entry_of(option)) + " (here " +
                           quoted_input(scanned.options.at(option)) + ")",
                       command);
}

// A fraction strictly between 0 and 1, or nullopt.
std::optional<double> fraction(std::string const& text) {
    const NumberText n = parse_number(text, MISSING_VALUE);
    if (!n.ok || !(n.value > 0 && n.value < 1)) return std::nullopt;
    return n.value;
}

}  // namespace

int read_plan_numbers(std::vector<std::string> const& positional, std::string const& command, DoublePlan* plan) {
    if (positional.size() != 5)
        return usage_error("a plan is 5 numbers (c1 r1 c2 n1 n2), got " + std::to_string(positional.size()), command);
    double* fields[5] = {&plan->c1, &plan->r1, &plan->c2, &plan->n1, &plan->n2};
    for (int i = 0; i < 5; ++i) {
        const NumberText n = parse_number(positional[i], MISSING_VALUE);
        if (!n.ok)
            return usage_error(
                "argument " + std::to_string(i + 1) + " (" + std::string(argument_name(i + 1, MIN_ARGS)) + "): " + n.error,
                command);
        *fields[i] = n.value;
    }
    return EXIT_OK;
}

int judge_plan(AcceptanceSource& source, DoublePlan* plan) {
    Plan any = *plan;
    const int code = judge_plan(source, &any);
    *plan = std::get<DoublePlan>(any);
    return code;
}

int judge_plan(AcceptanceSource& source, Plan* plan, std::string const& label) {
    if (auto* d = std::get_if<DoublePlan>(plan)) {
        // p = 0.5 is in the domain, so a refusal names one of the plan's
        // own numbers.
        const Outcome o = source.evaluate(probacc2_arguments(*d, Model::binomial(), 0.5));
        if (!o.ok()) return report_refusal(o, label);
        take_whole_parts(d);
        return EXIT_OK;
    }
    bool missing = false;
    if (const auto problem = single_plan_problem(&std::get<SinglePlan>(*plan), &missing)) {
        std::fprintf(stderr, "probacc2: %s%s\n", label.c_str(), problem->c_str());
        return missing ? EXIT_BAD : EXIT_INVALID;
    }
    return EXIT_OK;
}

int read_count(ScannedWords const& scanned, std::string const& option, std::string const& command, double* value) {
    if (!scanned.has(option)) return EXIT_OK;
    OptionEntry const& entry = entry_of(option);
    const auto n = parse_whole(scanned.options.at(option), static_cast<long long>(entry.low),
                               static_cast<long long>(entry.high));
    if (!n) return refuse_value(scanned, option, command);
    *value = static_cast<double>(*n);
    return EXIT_OK;
}

int read_lot(ScannedWords const& scanned, std::string const& command, Model* model) {
    if (scanned.has("--lot") && scanned.has("--rectify"))
        return usage_error("--lot and --rectify exclude each other: with --lot the lot is N", command);
    double lot = 0;
    if (const int code = read_count(scanned, "--lot", command, &lot); code != EXIT_OK) return code;
    if (lot > 0) *model = Model::lot_of(lot);
    double rectify = 0;
    if (const int code = read_count(scanned, "--rectify", command, &rectify); code != EXIT_OK) return code;
    if (rectify > 0) model->rectify = rectify;
    return read_second_sample(scanned, command, model);
}

int read_second_sample(ScannedWords const& scanned, std::string const& command, Model* model) {
    if (!scanned.has("--second-sample")) return EXIT_OK;
    if (!second_draw_of(scanned.options.at("--second-sample"), &model->second))
        return usage_error("--second-sample takes whole or remaining", command);
    if (!model->lot_size_model()) return usage_error("--second-sample needs --lot N (the lot-size model)", command);
    return EXIT_OK;
}

int check_lot_holds(Plan const& plan, Model const& model, std::string const& label) {
    const double lot = model.rectifying_lot();
    if (lot <= 0) return EXIT_OK;
    const bool single = std::holds_alternative<SinglePlan>(plan);
    const double samples = single ? std::get<SinglePlan>(plan).n : std::get<DoublePlan>(plan).n1 + std::get<DoublePlan>(plan).n2;
    if (samples <= lot) return EXIT_OK;
    // As PROBACC2 refuses a lot N smaller than n1 + n2.
    const char* sizes = single ? "n" : "n1 + n2";
    std::fprintf(stderr, "probacc2: %s%s N refused: the lot size must be at least %s (here %s = %s, N = %s); status %d (%s)\n",
                 label.c_str(), model.lot_size_model() ? "--lot" : "--rectify", sizes, sizes, shortest(samples).c_str(),
                 shortest(lot).c_str(), static_cast<int>(STATUS_INVALID_ARGUMENT),
                 status_name(STATUS_INVALID_ARGUMENT).c_str());
    return EXIT_INVALID;
}

int read_grid(ScannedWords const& scanned, std::string const& command, Model const& model, int* points,
              double* x_max) {
    double k = *points;
    if (const int code = read_count(scanned, "--points", command, &k); code != EXIT_OK) return code;
    *points = static_cast<int>(k);
    if (!scanned.has("--max")) return EXIT_OK;
    std::string const& text = scanned.options.at("--max");
    if (model.lot_size_model()) {
        const auto d = parse_whole(text, 1, static_cast<long long>(model.N));
        if (!d) return refuse_value(scanned, "--max", command);
        *x_max = static_cast<double>(*d);
        return EXIT_OK;
    }
    const NumberText n = parse_number(text, MISSING_VALUE);
    // The smallest normal double and up: a grid of subnormal p cannot be
    // stepped or labelled.
    if (!n.ok || !(n.value >= std::numeric_limits<double>::min() && n.value <= 1)) return refuse_value(scanned, "--max", command);
    *x_max = n.value;
    return EXIT_OK;
}

int read_digits(ScannedWords const& scanned, std::string const& command, bool for_people, int* digits) {
    *digits = for_people ? text::DIGITS_READABLE : text::DIGITS_SHORTEST;
    double d = *digits;
    if (const int code = read_count(scanned, "--digits", command, &d); code != EXIT_OK) return code;
    *digits = static_cast<int>(d);
    return EXIT_OK;
}

int read_risk_points(ScannedWords const& scanned, std::string const& command, bool required, DesignRequest* r,
                     bool* given) {
    const bool any = scanned.has("--aql") || scanned.has("--ltpd");
    if (given) *given = any;
    if (required || any) {
        for (char const* option : {"--aql", "--ltpd"})
            if (!scanned.has(option))
                return usage_error(required ? std::string(option) + " is required" : "--aql and --ltpd go together",
                                   command);
    } else {
        if (scanned.has("--alpha") || scanned.has("--beta"))
            return usage_error("--alpha and --beta need --aql and --ltpd", command);
        return EXIT_OK;
    }
    const std::pair<char const*, double*> fractions[] = {
        {"--aql", &r->aql}, {"--alpha", &r->alpha}, {"--ltpd", &r->ltpd}, {"--beta", &r->beta}};
    for (auto [option, value] : fractions)
        if (const int code = read_fraction(scanned, option, command, value); code != EXIT_OK) return code;
    if (!(r->aql < r->ltpd)) return usage_error("the AQL must lie below the LTPD", command);
    if (r->model.lot_size_model() && !(r->aql_x() < r->ltpd_x()))
        return usage_error("in a lot of " + shortest(r->model.N) + " the AQL and the LTPD give D = " +
                               shortest(r->aql_x()) + " and D = " + shortest(r->ltpd_x()) +
                               " (D = round(P N)); they must differ",
                           command);
    return EXIT_OK;
}

int read_fraction(ScannedWords const& scanned, std::string const& option, std::string const& command, double* value) {
    if (!scanned.has(option)) return EXIT_OK;
    const auto f = fraction(scanned.options.at(option));
    if (!f) return refuse_value(scanned, option, command);
    *value = *f;
    return EXIT_OK;
}

int read_file_option(ScannedWords const& scanned, std::string const& option, std::string const& command,
                     std::string* path) {
    if (!scanned.has(option)) return EXIT_OK;
    *path = scanned.options.at(option);
    if (const std::string problem = file_name_problem(option, *path); !problem.empty()) return usage_error(problem, command);
    return EXIT_OK;
}

int open_module(answers::ModuleSource& session, std::string const& path) {
    std::string error;
    if (session.open(path, &error)) return EXIT_OK;
    std::fprintf(stderr, "probacc2: %s\n", error.c_str());
    return EXIT_SYSTEM;
}

std::string refusal_message(Outcome failure) {
    if (failure.position == 6) failure.position = 0;
    const std::string message = describe(failure);
    if (failure.position == 7) return "--lot N " + message.substr(message.find("refused"));
    return message;
}

int report_refusal(Outcome const& failure, std::string const& label) {
    std::fprintf(stderr, "probacc2: %s%s\n", label.c_str(), refusal_message(failure).c_str());
    return exit_code_of(failure);
}

}  // namespace cli
