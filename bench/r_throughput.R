# The R package's speed: one vectorised probacc2() call per model over the
# realistic plans of bench/batch_throughput.py (10^6 rows by default, 70 %
# binomial, 30 % whole-lot, seeded), against the tool's one-thread batch on
# the same file.
#
#   python3 bench/batch_throughput.py --rows 1000000 --threads 1 --repeat 1   # writes the file
#   R_LIBS=build/r/library Rscript bench/r_throughput.R build/probacc2 [/tmp/probacc2_plans_1000000.csv] [repeat]
#
# The package is timed from double columns to the values (the statuses
# included), without reading the file; the tool's batch reads its CSV,
# evaluates and writes (to /dev/null). Best of `repeat` runs (5) each.
library(tirsolek)
args <- commandArgs(trailingOnly = TRUE)
tool <- if (length(args) >= 1L) args[1L] else "build/probacc2"
path <- if (length(args) >= 2L) args[2L] else "/tmp/probacc2_plans_1000000.csv"
repeats <- if (length(args) >= 3L) as.integer(args[3L]) else 5L
if (!file.exists(path)) stop(path, " is not there: write it with bench/batch_throughput.py --rows 1000000")

lines <- readLines(path)[-1L]
fields <- strsplit(lines, ",", fixed = TRUE)
lot <- lengths(fields) == 7L
column <- function(rows, k) as.double(vapply(rows, `[`, "", k))
six <- lapply(1:6, function(k) column(fields[!lot], k))
seven <- lapply(1:7, function(k) column(fields[lot], k))
rows <- length(lines)

best_of <- function(f) min(vapply(seq_len(repeats), function(i) system.time(f())[["elapsed"]], 0))
package <- best_of(function() {
  do.call(probacc2, six)
  probacc2(seven[[1]], seven[[2]], seven[[3]], seven[[4]], seven[[5]], D = seven[[6]], N = seven[[7]])
})
batch <- best_of(function() system2(tool, c("batch", shQuote(path), "--threads", "1"), stdout = FALSE))
cat(sprintf("rows: %d (%d binomial, %d whole-lot)\n", rows, sum(!lot), sum(lot)))
cat(sprintf("R package, probacc2(): %.3f s, %.2f million rows/s\n", package, rows / package / 1e6))
cat(sprintf("tool's batch, 1 thread: %.3f s, %.2f million rows/s\n", batch, rows / batch / 1e6))
cat(sprintf("the package's rate over the tool's: %.2fx\n", batch / package))
