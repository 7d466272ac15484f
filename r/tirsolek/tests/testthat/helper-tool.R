# The project's probacc2 tool, which the records and values are compared
# with: TIRSOLEK_TOOL names it (make test sets it to the build's). Unset,
# the comparisons are skipped with that reason; set to a file that is not
# there, they fail.
tool_path <- function() {
  tool <- Sys.getenv("TIRSOLEK_TOOL")
  if (!nzchar(tool)) skip("TIRSOLEK_TOOL is not set: the project's built probacc2 tool is not known")
  if (!file.exists(tool)) stop("TIRSOLEK_TOOL names ", tool, ", which does not exist (build it: make build)")
  tool
}

# The tool's standard output for these words, and its exit code.
run_tool <- function(args, input = NULL) {
  out <- suppressWarnings(system2(tool_path(), shQuote(args), stdout = TRUE, stderr = TRUE, input = input))
  structure(out, exit_code = if (is.null(attr(out, "status"))) 0L else attr(out, "status"))
}

# The tool's --json record, read by jsonlite (its numbers by strtod, correctly rounded).
tool_json <- function(args) {
  out <- run_tool(c(args, "--json"))
  jsonlite::fromJSON(paste(out, collapse = "\n"), simplifyVector = FALSE)
}

bits <- function(x) writeBin(as.double(x), raw())

# n seeded plans, about 60 % binomial and 40 % whole-lot: mostly valid and
# realistic, with refusals of every argument (negative values, r1 < c1 + 2,
# c2 <= c1, zero sample sizes, p above 1, lots too small), missing values,
# NaN, infinities, fractions and values out of the models' reach. A data
# frame c1, r1, c2, n1, n2, x (p or D), N (NA on binomial rows), lot.
random_plans <- function(n, seed) {
  set.seed(seed)
  sizes <- c(1, 2, 5, 8, 13, 20, 32, 50, 80, 125, 200, 315, 500, 1250)
  lots <- c(10, 50, 500, 1000, 5000, 10000, 100000)
  c1 <- as.double(sample.int(6, n, TRUE) - 1)
  r1 <- c1 + ifelse(runif(n) < 0.05, sample.int(2, n, TRUE) - 1, sample.int(4, n, TRUE) + 1)
  c2 <- c1 + ifelse(runif(n) < 0.05, sample.int(2, n, TRUE) - 2, sample.int(6, n, TRUE))
  n1 <- sample(sizes, n, TRUE)
  n2 <- ifelse(runif(n) < 0.5, n1, 2 * n1)
  p <- round(runif(n) * 0.15, 4)
  lot <- runif(n) < 0.4
  N <- pmax(sample(lots, n, TRUE), n1 + n2)
  N <- ifelse(runif(n) < 0.03, floor((n1 + n2) * 0.7), N)
  D <- floor(runif(n) * N * 0.12)
  D <- ifelse(runif(n) < 0.01, N + 1, D)
  cols <- list(c1, r1, c2, n1, n2, ifelse(lot, D, p), ifelse(lot, N, NA_real_))
  spoil <- function(fraction, values) {
    hit <- which(runif(n) < fraction)
    arg <- sample.int(6, length(hit), TRUE)
    arg <- ifelse(lot[hit] & runif(length(hit)) < 0.2, 7L, arg)
    v <- values[sample.int(length(values), length(hit), TRUE)]
    for (k in unique(arg)) cols[[k]][hit[arg == k]] <<- v[arg == k]
  }
  spoil(0.02, NA_real_)
  spoil(0.005, NaN)
  spoil(0.01, c(-1, -0.5, -1e300, -0))
  spoil(0.01, c(Inf, -Inf))
  spoil(0.01, c(3e9, 2147483648, 1e15, 1e300, 1.7976931348623157e308))
  spoil(0.01, c(1.5, 2.25, 0.999, 1e-300, 5e-324))
  spoil(0.005, c(1.0000001, 2, 1e10))
  names(cols) <- c("c1", "r1", "c2", "n1", "n2", "x", "N")
  cols$N[!lot] <- NA_real_
  data.frame(cols, lot = lot)
}

# A number as the batch's input has it: every bit (%.17g), NA as ".",
# NaN and the infinities as the tool reads them.
csv_field <- function(x) {
  out <- sprintf("%.17g", x)
  out[is.nan(x)] <- "nan"
  out[is.na(x) & !is.nan(x)] <- "."
  out[x == Inf] <- "inf"
  out[x == -Inf] <- "-inf"
  out
}
