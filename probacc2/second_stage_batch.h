// Second-stage kernel results of the walk, computed in batches ahead of need.
//
// When the walk asks for the second stage of count k, the model predicts
// which of the next counts k, k - 1, ... (at most SPAN of them) the walk will
// also ask for: those inside the walk's range whose second stage needs a
// kernel and whose term, carried from the walk's current term by the same
// ratios the walk uses, passes the same test against the current sum
// (sum + 2t != sum). Their kernels are evaluated together (in lanes) and
// kept here; the walk then finds them as it reaches each count. The
// prediction only decides what is computed early: the walk still decides,
// count by count, what it adds and in which order, so a wrong guess costs
// time, never a bit. A count the walk asks for that the batch does not hold
// starts a new batch.
#pragma once

#include "numeric/kernel_lanes.h"

namespace count_walk {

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

// Fills counts[] with k and the counts below it, down to last, that the
// walk is predicted to ask for; returns how many (at least 1: k itself).
// The model supplies needs_kernel(model, k) (its range test says Kernel) and
// term_ratio. The counts needing a kernel form one run, so the scan ends at
// the first count below k that does not.
template <typename Model>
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

// A kernel evaluation of the batch: the two arguments that vary between
// counts (beta_ratio's a and b, hyper_cdf's n and x).
struct KernelJob {
    double u, v;
};

// Evaluates the counts from k down that the walk is predicted to ask for:
// job(count) gives a count's kernel arguments; a count whose arguments equal
// first_job takes the first stage's result `first`; evaluate(jobs, n, out)
// evaluates the rest together.
template <typename Model, typename Job, typename Evaluate>
void evaluate_predicted(Model const& model, double k, double t, double sum, double last, KernelJob first_job,
                        KernelResult const& first, SecondStageBatch* batch, Job job, Evaluate evaluate) {
    constexpr int SPAN = SecondStageBatch::SPAN;
    double counts[SPAN];
    const int n = predict_second_stages(model, k, t, sum, last, batch, counts);
    KernelJob jobs[SPAN] = {};
    int slot[SPAN];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const KernelJob j = job(counts[i]);
        const int s = static_cast<int>(k - counts[i]);
        if (j.u == first_job.u && j.v == first_job.v) {
            batch->result[s] = first;
            continue;
        }
        jobs[m] = j;
        slot[m] = s;
        ++m;
    }
    KernelResult computed[SPAN];
    evaluate(jobs, m, computed);
    for (int i = 0; i < m; ++i) batch->result[slot[i]] = computed[i];
}

// Makes the batch the counts first down to last (at most SPAN of them),
// holding those that need a kernel; returns their span.
template <typename Model>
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
// together by evaluate(jobs, n, out): the walk has not started, so there is
// no term to predict from, and a short walk's kernels fill lanes the walk
// alone would leave idle. A count whose job equals the first stage's (n1 =
// n2 and c2 - k = c1) takes the first stage's result. Returns the first
// stage's result; the batch holds the walk's.
template <typename Model, typename Job, typename Evaluate>
KernelResult first_stage_with_walk(Model const& model, KernelJob first_job, bool short_walk, double first,
                                   double last, SecondStageBatch* batch, Job job, Evaluate evaluate) {
    constexpr int SPAN = SecondStageBatch::SPAN;
    KernelJob jobs[SPAN + 1];  // only the n filled are read (not cleared: a kilobyte per call)
    jobs[0] = first_job;
    int n = 1;
    int job_of[SPAN];  // each held count's job in jobs[]
    if (short_walk) {
        const int span = hold_every_kernel_count(model, first, last, batch);
        for (int i = 0; i < span; ++i) {
            if (!batch->held[i]) continue;
            const KernelJob j = job(first - i);
            if (j.u == first_job.u && j.v == first_job.v) {
                job_of[i] = 0;
                continue;
            }
            job_of[i] = n;
            jobs[n++] = j;
        }
    }
    KernelResult results[SPAN + 1];
    evaluate(jobs, n, results);
    if (short_walk) {
        for (int i = 0; i < batch->span; ++i)
            if (batch->held[i]) batch->result[i] = results[job_of[i]];
    }
    return results[0];
}

}  // namespace count_walk
