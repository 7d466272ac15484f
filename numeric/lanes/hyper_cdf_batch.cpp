// hyper_cdf_batch: hyper_cdf for one lot (N, K) at several (n, x), the
// downward tail sums in lanes.
//
// Each evaluation goes through hyper_cdf's steps with hyper_cdf's
// expressions: the floors, the range tests, the top of the support, the
// complementing moves, the nine log-gamma values of the log point
// probability (the five that depend only on N, K and n from the call's
// HyperLot, shared by every count of a walk) and the underflow settlement.
// The sums then run in lanes (or, when too few, one after the other) and are
// complemented here as hyper_cdf does. An argument outside the range is left
// to hyper_cdf itself.
#include <cmath>

#include "numeric/hyper_cdf_steps.h"
#include "numeric/kernel_lanes.h"
#include "numeric/lanes/lane_loops.h"
#include "numeric/kernels.h"
#include "numeric/limits.h"
#include "numeric/log_gamma_stirling.h"

namespace {

using namespace hyper_cdf_steps;

// Evaluations set up before their sums run.
constexpr int CHUNK = 64;

// Sums in lanes pay for their scheduling (a lane's end read as a mask, the
// next sum blended in) only when several long ones run side by side. The
// term ratio u x / (v w) is 0 once u or x has come down to 0, so a sum has
// at most min(u, x) terms after the first: one with u or x below
// SHORT_SUM_POINT is short and runs at once, as hyper_cdf runs it; when
// fewer than FEWEST_LANE_SUMS sums are long, they run so too.
constexpr int FEWEST_LANE_SUMS = 3;
constexpr double SHORT_SUM_POINT = 4.0;

// The log-gamma values of a chunk's set-up: four at each point, and the
// record's five of the lot and each new sample size.
constexpr int CHUNK_VALUES = 4 * CHUNK + 3 + 2 * HyperLot::SAMPLES;

// log_gamma(x[i]) for i < count into out[i]. Arguments in the Stirling range
// (x >= STIRLING_FROM, where log_gamma goes straight to the series) take
// their logarithms one by one and the rest of the series two at a time in
// SSE2 lanes, so that the independent divisions and polynomials of
// different values overlap; the others go to log_gamma. Every value is
// log_gamma's, bit for bit.
void log_gamma_values(double const* x, int count, double* out) {
    using log_gamma_stirling::LanePair;
    double big[CHUNK_VALUES + 1], log_big[CHUNK_VALUES + 1];
    int slot[CHUNK_VALUES + 1];
    int m = 0;
    for (int i = 0; i < count; ++i) {
        if (x[i] >= STIRLING_FROM) {
            big[m] = x[i];
            log_big[m] = std::log(x[i]);
            slot[m++] = i;
        } else {
            out[i] = log_gamma(x[i]);
        }
    }
    if (m % 2 == 1) {  // the last lane again, its value written twice
        big[m] = big[m - 1];
        log_big[m] = log_big[m - 1];
        slot[m] = slot[m - 1];
    }
    for (int j = 0; j < m; j += 2) {
        const LanePair v = log_gamma_stirling::log_gamma(LanePair{big[j], big[j + 1]}, LanePair{log_big[j], log_big[j + 1]});
        out[slot[j]] = v[0];
        out[slot[j + 1]] = v[1];
    }
}

void run_tails(KernelPath path, TailStart const* start, int count, double* sum) {
    if (path == KernelPath::Lanes4) {
        tail_sum_lanes4(start, count, sum);
    } else {
        tail_sum_lanes2(start, count, sum);
    }
}

inline void lot_values_of(HyperLot* lot, double N, double K, double* g_N, double* g_K, double* g_NK) {
    if (!lot->lot_known) {
        lot->g_N = log_gamma(1.0 + N);
        lot->g_K = log_gamma(1.0 + K);
        lot->g_NK = log_gamma((1.0 + N) - K);
        lot->lot_known = true;
    }
    *g_N = lot->g_N;
    *g_K = lot->g_K;
    *g_NK = lot->g_NK;
}

inline void sample_values_of(HyperLot* lot, double N, double n, double* g_n, double* g_Nn) {
    for (int i = 0; i < lot->samples; ++i) {
        if (lot->n[i] == n) {
            *g_n = lot->g_n[i];
            *g_Nn = lot->g_Nn[i];
            return;
        }
    }
    *g_n = log_gamma(1.0 + n);
    *g_Nn = log_gamma((1.0 + N) - n);
    if (lot->samples < HyperLot::SAMPLES) {
        const int i = lot->samples++;
        lot->n[i] = n;
        lot->g_n[i] = *g_n;
        lot->g_Nn[i] = *g_Nn;
    }
}

// The five values of the lot of a moved point, from the record; K and n are
// the point's arguments before the moves (a moved K is N - K, a moved n is
// N - n, and a move swaps the values of a pair).
LotValues shared_values(HyperLot* lot, Point const& pt, double K, double n) {
    double g_N, g_K, g_NK, g_n, g_Nn;
    lot_values_of(lot, pt.N, K, &g_N, &g_K, &g_NK);
    sample_values_of(lot, pt.N, n, &g_n, &g_Nn);
    const bool K_moved = pt.K != K;
    const bool n_moved = pt.n != n;
    return {n_moved ? g_Nn : g_n, K_moved ? g_NK : g_K, g_N, n_moved ? g_n : g_Nn, K_moved ? g_K : g_NK};
}

// Puts into arg the log-gamma arguments of the record's values that the
// live points of a chunk need and it does not hold yet (the lot's three,
// then two for each new sample size while it has room), marks them pending,
// and returns how many. K_of and sample_of are the points' K and n before
// the moves.
int record_arguments(HyperLot* lot, Point const* pts, double const* K_of, double const* sample_of, bool const* live,
                     int count, double* arg) {
    int m = 0;
    lot->pending_lot = false;
    lot->pending_from = lot->samples;
    for (int i = 0; i < count; ++i) {
        if (!live[i]) continue;
        const double N = pts[i].N;
        if (!lot->lot_known && !lot->pending_lot) {
            const double K = K_of[i];
            arg[m++] = 1.0 + N;
            arg[m++] = 1.0 + K;
            arg[m++] = (1.0 + N) - K;
            lot->pending_lot = true;
        }
        const double n = sample_of[i];
        bool held = false;
        for (int s = 0; s < lot->samples; ++s) held = held || lot->n[s] == n;
        if (held || lot->samples == HyperLot::SAMPLES) continue;
        lot->n[lot->samples++] = n;
        arg[m++] = 1.0 + n;
        arg[m++] = (1.0 + N) - n;
    }
    return m;
}

// Takes the pending values of the record from value, in the order
// record_arguments put their arguments.
void fill_record(HyperLot* lot, double const* value) {
    int m = 0;
    if (lot->pending_lot) {
        lot->g_N = value[m++];
        lot->g_K = value[m++];
        lot->g_NK = value[m++];
        lot->lot_known = true;
        lot->pending_lot = false;
    }
    for (int s = lot->pending_from; s < lot->samples; ++s) {
        lot->g_n[s] = value[m++];
        lot->g_Nn[s] = value[m++];
    }
    lot->pending_from = lot->samples;
}

// One chunk of evaluations on its way through the steps below.
struct Chunk {
    int begin, end;  // the evaluations begin..end-1 of the batch
    // Per evaluation i, at [i - begin]:
    Point pts[CHUNK];                      // the point after the floors and the moves
    double K_of[CHUNK], sample_of[CHUNK];  // the floored K and n before the moves
    bool live[CHUNK];                      // set up here (not settled or left to hyper_cdf)
    double L_of[CHUNK];                    // the log point probability
    // The long sums, in lanes order: their starts, evaluations and points.
    int lanes;
    TailStart start[CHUNK];
    int job[CHUNK];
    Point point[CHUNK];
};

// The range tests and the moves below the mode, for each evaluation of the
// chunk; one the range settles gets its result here.
void set_up_points(double N, double K, double const* n_of, double const* x_of, Chunk* c, KernelResult* out) {
    for (int i = c->begin; i < c->end; ++i) {
        KernelResult* const r = &out[i];
        const int at = i - c->begin;
        r->density = 0.0;
        c->live[at] = false;
        Point* const pt = &c->pts[at];
        if (settled_by_range(N, K, n_of[i], x_of[i], pt, &r->value, &r->code)) continue;
        c->K_of[at] = pt->K;
        c->sample_of[at] = pt->n;
        move_below_mode(pt);
        r->code = HYPER_CDF_OK;
        c->live[at] = true;
    }
}

// The log point probabilities of the chunk's points: their log-gamma values
// and those the record still lacks, evaluated together, then each point's
// sum.
void log_point_probabilities(HyperLot* lot, Chunk* c) {
    const int size = c->end - c->begin;
    double arg[CHUNK_VALUES], value[CHUNK_VALUES];
    const int record_values = record_arguments(lot, c->pts, c->K_of, c->sample_of, c->live, size, arg);
    int count = record_values;
    for (int at = 0; at < size; ++at) {
        if (!c->live[at]) continue;
        point_arguments(c->pts[at], &arg[count]);
        count += 4;
    }
    log_gamma_values(arg, count, value);
    fill_record(lot, value);
    count = record_values;
    for (int at = 0; at < size; ++at) {
        if (!c->live[at]) continue;
        c->L_of[at] = point_sum(shared_values(lot, c->pts[at], c->K_of[at], c->sample_of[at]), &value[count]);
        count += 4;
    }
}

// From the log point probability on: an underflowed one settles the result,
// a point probability too small for the sum to grow and a short sum are
// finished at once, and a long sum joins the chunk's lanes.
void start_sums(double N, double K, double const* n_of, double const* x_of, Chunk* c, KernelResult* out) {
    c->lanes = 0;
    for (int i = c->begin; i < c->end; ++i) {
        const int at = i - c->begin;
        if (!c->live[at]) continue;
        KernelResult* const r = &out[i];
        Point const& pt = c->pts[at];
        const double L = c->L_of[at];
        if (L < EXP_UNDERFLOW_THRESHOLD) {
            r->value = static_cast<double>(pt.flag);
            continue;
        }
        const double T = exp_guarded(L);
        const SumStart s = sum_start(pt);
        // The lanes compare the terms and sums as bit patterns, which
        // needs them not negative: T >= 0, and x and u = x + (N - n - K)
        // both at least 0 (x lies in the support, whose bottom is
        // n + K - N), so every ratio u x / (v w) is at least 0 until x
        // reaches 0 and ends the sum. Anything else goes to the kernel.
        if (!(s.u >= 0.0 && pt.x >= 0.0 && T >= 0.0)) {
            r->code = hyper_cdf(N, K, n_of[i], x_of[i], &r->value);
            continue;
        }
        if (!(T > SUM_TOLERANCE * T)) {
            r->value = complemented(pt, T);
        } else if (s.u < SHORT_SUM_POINT || pt.x < SHORT_SUM_POINT) {
            r->value = complemented(pt, tail_sum(T, s, pt.x));
        } else {
            c->start[c->lanes] = {T, s.u, s.v, s.w, pt.x};
            c->job[c->lanes] = i;
            c->point[c->lanes] = pt;
            ++c->lanes;
        }
    }
}

// The chunk's long sums, in lanes when there are enough of them, and their
// complemented results.
void finish_sums(KernelPath path, Chunk const& c, KernelResult* out) {
    if (c.lanes == 0) return;
    double sum[CHUNK];
    if (c.lanes >= FEWEST_LANE_SUMS) {
        run_tails(path, c.start, c.lanes, sum);
    } else {
        for (int l = 0; l < c.lanes; ++l) {
            sum[l] = tail_sum(c.start[l].T, {c.start[l].u, c.start[l].v, c.start[l].w}, c.start[l].x);
        }
    }
    for (int l = 0; l < c.lanes; ++l) out[c.job[l]].value = complemented(c.point[l], sum[l]);
}

}  // namespace

void hyper_lot_values(HyperLot* lot, double N, double K, double* g_N, double* g_K, double* g_NK) {
    lot_values_of(lot, N, K, g_N, g_K, g_NK);
}

void hyper_sample_values(HyperLot* lot, double N, double n, double* g_n, double* g_Nn) {
    sample_values_of(lot, N, n, g_n, g_Nn);
}

void hyper_cdf_batch(double N, double K, double const* n_of, double const* x_of, int count, KernelPath path,
                     HyperLot* lot, KernelResult* out) {
    if (path == KernelPath::Reference) {
        for (int i = 0; i < count; ++i) {
            out[i].density = 0.0;
            out[i].code = hyper_cdf(N, K, n_of[i], x_of[i], &out[i].value);
        }
        return;
    }
    if (path == KernelPath::Lanes4 && !kernel_path_available(path)) path = KernelPath::Lanes2;
    // The set-up runs in stages over a chunk, so that the evaluations'
    // independent log-gamma values and exponentials overlap.
    Chunk chunk;
    for (int begin = 0; begin < count; begin += CHUNK) {
        chunk.begin = begin;
        chunk.end = begin + CHUNK < count ? begin + CHUNK : count;
        set_up_points(N, K, n_of, x_of, &chunk, out);
        log_point_probabilities(lot, &chunk);
        start_sums(N, K, n_of, x_of, &chunk, out);
        finish_sums(path, chunk, out);
    }
}
