// The Rmath peer (see rmath_peer.h). pbinom and pbeta are TOMS 708's bratio,
// dbinom and dhyper Loader's saddle-point form, phyper a sum of point
// probabilities in long double from dhyper.
#define MATHLIB_STANDALONE 1
#include <Rmath.h>

#include "rmath_peer.h"

namespace bench::rmath {

const Functions functions = {lgammafn, pbeta, pnorm, phyper, dhyper, pbinom, dbinom};

double binomial(double c1, double r1, double c2, double n1, double n2, double p) {
    double P = pbinom(c1, n1, p, 1, 0);
    const double top = r1 - 1.0 < n1 ? r1 - 1.0 : n1;
    for (double k = c1 + 1.0; k <= top; k += 1.0) {
        if (c2 - k < 0.0) break;
        P += dbinom(k, n1, p, 0) * pbinom(c2 - k, n2, p, 1, 0);
    }
    return P;
}

double lot_size(double c1, double r1, double c2, double n1, double n2, double D, double N) {
    const double good = N - D;
    const double lo1 = n1 + D - N > 0.0 ? n1 + D - N : 0.0;
    const double hi1 = D < n1 ? D : n1;
    const double lo2 = n2 + D - N > 0.0 ? n2 + D - N : 0.0;
    double P = phyper(c1, D, good, n1, 1, 0);
    const double bottom = c1 + 1.0 > lo1 ? c1 + 1.0 : lo1;
    const double top = r1 - 1.0 < hi1 ? r1 - 1.0 : hi1;
    for (double k = bottom; k <= top; k += 1.0) {
        if (c2 - k < lo2) break;
        P += dhyper(k, D, good, n1, 0) * phyper(c2 - k, D, good, n2, 1, 0);
    }
    return P;
}

}  // namespace bench::rmath
