// What a design search is asked and what it answers, for both searches:
// the least-ASN search under two risk points (plans/design.h) and the
// least-ATI search under rectifying inspection (plans/design_ati.h); and the
// one entry that runs the search of the request's objective.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "plans/acceptance_source.h"
#include "plans/oc_curve.h"
#include "plans/outcome.h"
#include "plans/plan.h"

namespace plans {

// The risks a request allows unless it says otherwise: the risk points of
// an OC curve (plans/oc_curve.h) as risks, 1 - PRODUCER_TARGET written as
// its decimal, and CONSUMER_TARGET.
inline constexpr double DEFAULT_ALPHA = 0.05;
inline constexpr double DEFAULT_BETA = CONSUMER_TARGET;

enum class SecondSample { Equal, Double, Free };  // n2 = n1, n2 = 2 n1, any n2
enum class DesignObjective { AsnAql, AsnLtpd, AsnMax, Ati };

struct DesignRequest {
    double aql = 0, alpha = DEFAULT_ALPHA;  // the producer's point: a fraction defective, and its largest risk
    double ltpd = 0, beta = DEFAULT_BETA;   // the consumer's point
    SecondSample n2 = SecondSample::Equal;
    bool r1_free = false;  // false: r1 = c2 + 1
    DesignObjective minimise = DesignObjective::AsnAql;
    Model model;     // binomial, or lot-size with N (the points are then D = round(P N))
    // The least average total inspection (DesignObjective::Ati, the
    // objective of plans/design_ati.h): the lot's process average, and the
    // constraint in place of the two risk points, the consumer's point (ltpd,
    // beta) or, when aoql_limit > 0, the AOQL at most aoql_limit.
    double process_average = 0;
    double aoql_limit = 0;
    double max_c = 25;  // the largest c2 searched
    // The most PROBACC2 calls the search may make (about 25 s on one core);
    // a search that needs more stops and says so.
    std::int64_t max_calls = 10000000;

    // The qualities of the two points: p, or D = round(P N).
    double aql_x() const;
    double ltpd_x() const;
    // The process average's quality: p, or D = round(P N).
    double average_x() const;
    bool aoql_constraint() const { return aoql_limit > 0; }
};

struct DesignResult {
    bool found = false;
    DoublePlan plan;
    double objective = 0;      // the minimised ASN, or ATI
    bool complete = true;      // false: the budget of calls ran out before the space was covered
    std::int64_t evaluations = 0;  // PROBACC2 calls the search made
};

// The search of the request's objective: design_least_asn (plans/design.h),
// or design_least_ati (plans/design_ati.h) for DesignObjective::Ati; nullopt
// (with *failure) when a PROBACC2 call fails.
std::optional<DesignResult> design_double(AcceptanceSource& source, DesignRequest const& request, Outcome* failure);

char const* objective_name(DesignObjective o);    // "asn-aql", "asn-ltpd", "asn-max", "ati"

// The words of the second sample's size and of the objectives, in the
// enums' order, as every front end and the reference tables write them.
inline constexpr std::string_view SECOND_SAMPLE_WORDS[] = {"equal", "double", "free"};
inline constexpr std::string_view OBJECTIVE_WORDS[] = {"asn-aql", "asn-ltpd", "asn-max", "ati"};
// The value a word names; nullopt for any other word.
std::optional<SecondSample> second_sample_of_word(std::string_view word);
std::optional<DesignObjective> objective_of_word(std::string_view word);

}  // namespace plans
