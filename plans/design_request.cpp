#include "plans/design_request.h"

#include <cmath>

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

char const* objective_name(DesignObjective o) {
    switch (o) {
        case DesignObjective::AsnAql: return "asn-aql";
        case DesignObjective::AsnLtpd: return "asn-ltpd";
        case DesignObjective::AsnMax: return "asn-max";
        case DesignObjective::Ati: return "ati";
    }
    return "?";
}

}  // namespace plans
