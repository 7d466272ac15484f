#' Double and single sampling plans
#'
#' `double_plan(c1, r1, c2, n1, n2)` is the double-sampling plan of
#' [probacc2()]; `single_plan(n, c)` a sample of `n` items accepted with at
#' most `c` defectives. The module judges a double plan when it is made (an
#' inconsistent one is refused in the tool's words) and the plan keeps the
#' whole parts of its numbers, as the module takes them.
#'
#' `double_plan()` also takes the argument form of the `OC2c` function of
#' the AcceptanceSampling package: `n = c(n1, n2)`, `c = c(c1, c2)` and
#' `r = c(r1, r2)`, where `r2` must be `c2 + 1` (the second sample accepts at
#' most `c2` defectives in both samples together and rejects otherwise).
#'
#' @param c1,r1,c2,n1,n2 The plan's numbers, as in [probacc2()].
#' @param n,c,r For `double_plan()`: the sample sizes, acceptance numbers and
#'   rejection numbers as vectors of two (the `OC2c` form), in place of the
#'   five numbers. For `single_plan()`: the sample size and acceptance number.
#' @param x,object A plan.
#' @param row.names,optional,... As for [base::as.data.frame()]; for
#'   `summary()` the model, as for [oc()] (`lot`, `rectify`,
#'   `second_sample`); ignored by `print()` and `format()`.
#' @return A plan: a list of class `double_plan` (members c1, r1, c2, n1,
#'   n2) or `single_plan` (n, c), each also of class `tirsolek_plan`.
#'   `format()` gives a line of text, `as.data.frame()` a data frame of one
#'   row, `summary()` the plan's risk points and measures ([oc()]'s record
#'   without its curve).
#' @seealso [oc()], [assess()], [compare()], [plot.double_plan()].
#' @examples
#' plan <- double_plan(1, 4, 4, 50, 100)
#' plan
#' as.data.frame(plan)
#' summary(plan)
#' summary(plan, rectify = 2000)
#' double_plan(n = c(50, 100), c = c(1, 4), r = c(4, 5))
#' single_plan(132, 3)
#' try(double_plan(1, 2, 4, 50, 100))
#' @export
double_plan <- function(c1, r1, c2, n1, n2, n = NULL, c = NULL, r = NULL) {
  if (!is.null(n) || !is.null(c) || !is.null(r)) {
    if (!missing(c1) || !missing(r1) || !missing(c2) || !missing(n1) || !missing(n2))
      stop("give the five numbers c1, r1, c2, n1, n2, or n, c and r, not both", call. = FALSE)
    for (name in c("n", "c", "r")) {
      v <- get(name)
      if (!is.numeric(v) || length(v) != 2L)
        stop(sprintf("%s takes two numbers, the first and second sample's", name), call. = FALSE)
    }
    if (!isTRUE(r[2L] == c[2L] + 1))
      stop(sprintf("r[2] must be c[2] + 1 (here c[2] = %s, r[2] = %s): a double plan decides on the second sample",
                   format(c[2L]), format(r[2L])), call. = FALSE)
    c1 <- c[1L]; r1 <- r[1L]; c2 <- c[2L]; n1 <- n[1L]; n2 <- n[2L]
  }
  judged <- answer("judge", plan_fields(list(c1 = c1, r1 = r1, c2 = c2, n1 = n1, n2 = n2)))
  structure(judged, class = c("double_plan", "tirsolek_plan"))
}

#' @rdname double_plan
#' @export
single_plan <- function(n, c) {
  judged <- answer("judge", plan_fields(list(n = n, c = c)))
  structure(judged, class = c("single_plan", "tirsolek_plan"))
}

# A plan's numbers as fields: each one number (NA stays missing).
plan_fields <- function(numbers) {
  for (name in names(numbers)) {
    v <- numbers[[name]]
    if (!(is.numeric(v) || is.logical(v) && all(is.na(v))) || length(v) != 1L)
      stop(sprintf("%s takes one number", name), call. = FALSE)
  }
  numbers
}

# A plan as the layer's fields, or the word that compare takes.
as_plan <- function(x) {
  if (inherits(x, "tirsolek_plan")) return(x)
  if (is.numeric(x) && length(x) == 5L) return(do.call(double_plan, as.list(unname(x))))
  if (is.numeric(x) && length(x) == 2L) return(single_plan(x[1L], x[2L]))
  stop("a plan is a double_plan(), a single_plan(), or its numbers (five or two)", call. = FALSE)
}

plan_word <- function(plan) {
  paste(vapply(unclass(plan), function(v) format(v, scientific = FALSE), ""), collapse = ",")
}

#' @rdname double_plan
#' @export
format.double_plan <- function(x, ...) {
  sprintf("double plan: n1 = %s, c1 = %s, r1 = %s; n2 = %s, c2 = %s", format(x$n1), format(x$c1),
          format(x$r1), format(x$n2), format(x$c2))
}

#' @rdname double_plan
#' @export
format.single_plan <- function(x, ...) sprintf("single plan: n = %s, c = %s", format(x$n), format(x$c))

#' @rdname double_plan
#' @export
print.tirsolek_plan <- function(x, ...) {
  cat(format(x), "\n", sep = "")
  invisible(x)
}

#' @rdname double_plan
#' @export
as.data.frame.tirsolek_plan <- function(x, row.names = NULL, optional = FALSE, ...) {
  as.data.frame(unclass(x), row.names = row.names, optional = optional, ...)
}

#' @rdname double_plan
#' @export
summary.double_plan <- function(object, ...) {
  record <- oc(object, ..., points = 2)
  record$curve <- NULL
  structure(record, class = "summary_double_plan")
}

#' @rdname double_plan
#' @export
summary.single_plan <- function(object, ...) {
  record <- compare(list(object), ..., points = 2)$plans[[1L]]
  record$curve <- NULL
  structure(record, class = "summary_double_plan")
}

#' @export
print.summary_double_plan <- function(x, ...) {
  plan <- x$plan
  cat(if (is.null(plan$c1)) format.single_plan(plan) else format.double_plan(plan), "\n", sep = "")
  if (!is.null(x$model))
    cat("model: ", x$model, if (!is.null(plan$N)) paste0(", lot of ", plan$N),
        if (!is.null(x$second_sample)) paste0(", second sample from the ", x$second_sample, " lot"),
        if (!is.null(x$rectify)) paste0(", rectifying inspection of lots of ", x$rectify), "\n", sep = "")
  cat("risk points:\n")
  print(x$risk_points, row.names = FALSE)
  if (!is.null(x$aoql)) {
    cat("AOQL:\n")
    print(as.data.frame(x$aoql), row.names = FALSE)
  }
  invisible(x)
}
