#include "plans/design_request.h"

#include <cmath>
#include <iterator>

#include "plans/design.h"
#include "plans/design_ati.h"

namespace plans {

double DesignRequest::aql_x() const { return model.lot_size_model() ? std::round(aql * model.N) : aql; }
double DesignRequest::ltpd_x() const { return model.lot_size_model() ? std::round(ltpd * model.N) : ltpd; }
double DesignRequest::average_x() const {
    return model.lot_size_model() ? std::round(process_average * model.N) : process_average;
}

std::optional<DesignResult> design_double(AcceptanceSource& source, DesignRequest const& request, Outcome* failure) {
    if (request.minimise == DesignObjective::Ati) return design_least_ati(source, request, failure);
    return design_least_asn(source, request, failure);
}

char const* objective_name(DesignObjective o) { return OBJECTIVE_WORDS[static_cast<int>(o)].data(); }

std::optional<SecondSample> second_sample_of_word(std::string_view word) {
    for (std::size_t i = 0; i < std::size(SECOND_SAMPLE_WORDS); ++i)
        if (word == SECOND_SAMPLE_WORDS[i]) return static_cast<SecondSample>(i);
    return std::nullopt;
}

std::optional<DesignObjective> objective_of_word(std::string_view word) {
    for (std::size_t i = 0; i < std::size(OBJECTIVE_WORDS); ++i)
        if (word == OBJECTIVE_WORDS[i]) return static_cast<DesignObjective>(i);
    return std::nullopt;
}

}  // namespace plans
