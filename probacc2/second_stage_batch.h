// Second-stage kernel results of the walk, computed in batches ahead of need.
//
// Written once for both models, which supply the kernel (BatchedModel
// below). When the walk asks for the second stage of count k, the batch
// predicts which of the next counts k, k - 1, ... (at most SPAN of them)
// the walk will also ask for: those inside the walk's range whose second
// stage needs a kernel and whose term, carried from the walk's current term
// by the same ratios the walk uses, passes the same test against the
// current sum (sum + 2t != sum). Their kernels are evaluated together (in
// lanes) and kept here; the walk then finds them as it reaches each count.
// The prediction only decides what is computed early: the walk still
// decides, count by count, what it adds and in which order, so a wrong guess
// costs time, never a bit. A count the walk asks for that the batch does not
// hold starts a new batch.
#pragma once

#include <cmath>
#include <concepts>

#include "numeric/kernel_lanes.h"
#include "probacc2/walk.h"

namespace count_walk {

// Walks of fewer counts than this have their second stages evaluated with
// the first stage.
inline constexpr double SHORT_WALK = 8.0;

struct SecondStageBatch {
    static constexpr int SPAN = 64;
    double top = 0.0;  // the highest count of the batch
    int span = 0;      // counts top, top - 1, ..., top - span + 1
    bool held[SPAN] = {};
    KernelResult result[SPAN];

    KernelResult const* find(double k) const {
        const double offset = top - k;
        if (!(offset >= 0.0 && offset < static_cast<double>(span))) return nullptr;
        const int i = static_cast<int>(offset);
        return held[i] ? &result[i] : nullptr;
    }
};

// A kernel evaluation of the batch: the two arguments that vary between
// counts (beta_ratio's a and b, hyper_cdf's n and x).
struct KernelJob {
    double u, v;
};

// A first stage's kernel evaluation: its arguments and its result. Until it
// has one, the arguments are NaN, which no count's arguments compare equal
// to.
struct FirstStage {
    KernelJob job = {NAN, NAN};
    KernelResult result;
};

// What the lane path keeps for one call: the kernel path, the walk's lowest
// count, the first stage and the batch of second stages.
struct LaneStages {
    KernelPath path = KernelPath::Lanes2;
    double last = 0.0;
    FirstStage first;
    SecondStageBatch batch;
};

// A model whose second stages are evaluated in batches supplies, besides
// term_ratio and second_stage_range of the walk, as plain functions on its
// walk record:
//   KernelJob kernel_job(M const&, double k)    the kernel's arguments at count k
//   void kernel_batch(M const&, double const* u, double const* v, int count, KernelResult* out)
//        the kernel at (u[i], v[i]) for i < count into out[i], together
template <typename Model>
concept BatchedModel = requires(Model const& model, double k, double const* u, double const* v, int count,
                                KernelResult* out) {
    { term_ratio(model, k) } -> std::same_as<double>;
    { second_stage_range(model, k) } -> std::same_as<SecondStage>;
    { kernel_job(model, k) } -> std::same_as<KernelJob>;
    { kernel_batch(model, u, v, count, out) } -> std::same_as<void>;
};

// True when the range test at count k says the second stage needs a kernel.
template <BatchedModel Model>
bool needs_kernel(Model const& model, double k) {
    return second_stage_range(model, k) == SecondStage::Kernel;
}

// The model's kernel for jobs[i] into out[i], i < n (n at most SPAN + 1).
template <BatchedModel Model>
void evaluate_jobs(Model const& model, KernelJob const* jobs, int n, KernelResult* out) {
    constexpr int MOST = SecondStageBatch::SPAN + 1;
    double u[MOST];
    double v[MOST];
    for (int i = 0; i < n; ++i) u[i] = jobs[i].u, v[i] = jobs[i].v;
    kernel_batch(model, u, v, n, out);
}

// Fills counts[] with k and the counts below it, down to last, that the
// walk is predicted to ask for; returns how many (at least 1: k itself).
// The counts needing a kernel form one run, so the scan ends at the first
// count below k that does not.
template <BatchedModel Model>
int predict_second_stages(Model const& model, double k, double t, double sum, double last, SecondStageBatch* batch,
                          double* counts) {
    batch->top = k;
    int n = 0;
    double j = k;
    double tj = t;
    for (int i = 0; i < SecondStageBatch::SPAN; ++i) {
        batch->span = i + 1;
        batch->held[i] = i == 0 || sum + 2.0 * tj != sum;
        if (batch->held[i]) counts[n++] = j;
        if (j <= last || !needs_kernel(model, j - 1.0)) break;
        j = j - 1.0;
        tj = tj * term_ratio(model, j);
    }
    return n;
}

// Evaluates the counts from k down that the walk is predicted to ask for,
// together; a count whose arguments equal the first stage's takes its
// result.
template <BatchedModel Model>
void evaluate_predicted(Model const& model, double k, double t, double sum, LaneStages* stages) {
    constexpr int SPAN = SecondStageBatch::SPAN;
    SecondStageBatch* const batch = &stages->batch;
    FirstStage const& first = stages->first;
    double counts[SPAN];
    const int n = predict_second_stages(model, k, t, sum, stages->last, batch, counts);
    KernelJob jobs[SPAN] = {};
    int slot[SPAN];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const KernelJob j = kernel_job(model, counts[i]);
        const int s = static_cast<int>(k - counts[i]);
        if (j.u == first.job.u && j.v == first.job.v) {
            batch->result[s] = first.result;
            continue;
        }
        jobs[m] = j;
        slot[m] = s;
        ++m;
    }
    KernelResult computed[SPAN];
    evaluate_jobs(model, jobs, m, computed);
    for (int i = 0; i < m; ++i) batch->result[slot[i]] = computed[i];
}

// Makes the batch the counts first down to last (at most SPAN of them),
// holding those that need a kernel; returns their span.
template <BatchedModel Model>
int hold_every_kernel_count(Model const& model, double first, double last, SecondStageBatch* batch) {
    batch->top = first;
    batch->span = 0;
    for (double k = first; k >= last && batch->span < SecondStageBatch::SPAN; k = k - 1.0) {
        batch->held[batch->span] = needs_kernel(model, k);
        ++batch->span;
    }
    return batch->span;
}

// The first stage's kernel (job first_job) and, when short_walk, the second
// stages of every count first down to last that needs a kernel, evaluated
// together: the walk has not started, so there is no term to predict from,
// and a short walk's kernels fill lanes the walk alone would leave idle. A
// count whose job equals the first stage's (n1 = n2 and c2 - k = c1) takes
// the first stage's result. Returns the first stage's result; the batch
// holds the walk's.
template <BatchedModel Model>
KernelResult first_stage_with_walk(Model const& model, KernelJob first_job, bool short_walk, double first,
                                   double last, SecondStageBatch* batch) {
    constexpr int SPAN = SecondStageBatch::SPAN;
    KernelJob jobs[SPAN + 1];  // only the n filled are read (not cleared: a kilobyte per call)
    jobs[0] = first_job;
    int n = 1;
    int job_of[SPAN];  // each held count's job in jobs[]
    if (short_walk) {
        const int span = hold_every_kernel_count(model, first, last, batch);
        for (int i = 0; i < span; ++i) {
            if (!batch->held[i]) continue;
            const KernelJob j = kernel_job(model, first - i);
            if (j.u == first_job.u && j.v == first_job.v) {
                job_of[i] = 0;
                continue;
            }
            job_of[i] = n;
            jobs[n++] = j;
        }
    }
    KernelResult results[SPAN + 1];
    evaluate_jobs(model, jobs, n, results);
    if (short_walk) {
        for (int i = 0; i < batch->span; ++i)
            if (batch->held[i]) batch->result[i] = results[job_of[i]];
    }
    return results[0];
}

// The lane path's first stage, the kernel at job, kept in stages: with the
// second stages of the walk first down to last when the walk can contribute,
// has fewer than SHORT_WALK counts and walk_may_be_short (the model's own
// condition) holds. Returns the first stage's result.
template <typename Model>
    requires BatchedModel<Model> && WalkModel<Model>
KernelResult const& lane_first_stage(Model const& model, KernelJob job, bool walk_may_be_short, double first,
                                     double last, LaneStages* stages) {
    const bool short_walk = walk_may_be_short && walk_can_contribute(model, first, last) && first - last < SHORT_WALK;
    stages->first.result = first_stage_with_walk(model, job, short_walk, first, last, &stages->batch);
    stages->first.job = job;
    return stages->first.result;
}

// The lane path's second stage at count k, for the walk's term t and sum
// there: from the batch, which a count it does not hold refills with the
// counts predicted from k down.
template <BatchedModel Model>
KernelResult const& lane_second_stage(Model const& model, double k, double t, double sum, LaneStages* stages) {
    KernelResult const* r = stages->batch.find(k);
    if (r == nullptr) {
        evaluate_predicted(model, k, t, sum, stages);
        r = stages->batch.find(k);
    }
    return *r;
}

}  // namespace count_walk
