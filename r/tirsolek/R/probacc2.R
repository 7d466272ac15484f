#' Acceptance probability of a double-sampling plan (PROBACC2)
#'
#' The probability that a lot is accepted under the double-sampling plan
#' (c1, r1, c2, n1, n2): a first sample of `n1` items is drawn and the lot
#' accepted when it holds at most `c1` defectives, rejected when it holds `r1`
#' or more; otherwise a second sample of `n2` items is drawn and the lot
#' accepted when both samples hold at most `c2` defectives together. With `p`
#' every item is defective with probability `p` (binomial model); with `D`
#' and `N` the samples are drawn without replacement from a lot of `N` items
#' holding `D` defectives (whole-lot model: both samples from the lot as it
#' was, the module's hypergeometric model).
#'
#' Every value is the tirsolek module's own, to the bit (see
#' [module_info()]). The arguments are recycled to the length of the
#' longest, as in [stats::dbinom()]; a zero-length argument gives a
#' zero-length result. The counts are truncated to whole numbers by the
#' module.
#'
#' An element the module refuses (a count out of its domain, an inconsistent
#' plan, a quality outside \[0, 1\], a missing or not finite argument) is
#' `NA`, and the result then carries the attribute `status`: the module's
#' status for every element (0 evaluated, 120836 invalid argument, 120833 bad
#' argument). `NA` in any argument is passed to the module as the host's
#' missing value, which the module refuses: `NA` out. With `errors = "stop"`
#' the first refused element stops with the module's reason in the tool's
#' words.
#'
#' @param c1,r1,c2 The acceptance and rejection numbers of the first sample
#'   and the acceptance number of both samples together.
#' @param n1,n2 The sizes of the first and second samples.
#' @param p The probability that an item is defective (binomial model).
#' @param D,N The defectives in the lot and the lot's size (whole-lot model).
#' @param errors `"na"` (a refused element is `NA`) or `"stop"`.
#' @return A double vector of acceptance probabilities, with the names, dim
#'   and dimnames of the first argument of the result's length, and a
#'   `status` attribute where an element was refused.
#' @seealso [double_plan()] for the plan's curves and measures; the package's
#'   help on [oc()] for the remaining-lot model.
#' @examples
#' probacc2(1, 4, 4, 50, 100, 0.02)
#' probacc2(1, 4, 4, 50, 100, p = c(0.01, 0.02, 0.05))
#' probacc2(1, 4, 4, 50, 100, D = 20, N = 1000)
#' probacc2(1, 2, 4, 50, 100, 0.02)   # r1 < c1 + 2: NA, with its status
#' try(probacc2(1, 2, 4, 50, 100, 0.02, errors = "stop"))
#' @export
probacc2 <- function(c1, r1, c2, n1, n2, p, D, N, errors = c("na", "stop")) {
  errors <- match.arg(errors)
  if (!missing(p)) {
    if (!missing(D) || !missing(N)) stop("give p, or D and N, not both", call. = FALSE)
    args <- list(c1 = c1, r1 = r1, c2 = c2, n1 = n1, n2 = n2, p = p)
  } else if (!missing(D) && !missing(N)) {
    args <- list(c1 = c1, r1 = r1, c2 = c2, n1 = n1, n2 = n2, D = D, N = N)
  } else {
    stop("give p, or both D and N", call. = FALSE)
  }
  for (name in names(args)) {
    a <- args[[name]]
    if (!(is.numeric(a) || is.logical(a)) || is.object(a) && !is.numeric(a))
      stop(sprintf("%s must be numeric (here %s)", name, class(a)[1L]), call. = FALSE)
  }
  lens <- lengths(args)
  if (any(lens == 0L)) return(numeric(0))
  n <- max(lens)
  ensure_module()
  out <- .Call(C_tirsolek_probacc2, lapply(args, as.double), as.double(n), errors == "stop")
  if (is.character(out)) stop(out, call. = FALSE)
  value <- out[[1L]]
  first <- args[[which(lens == n)[1L]]]
  for (a in c("dim", "dimnames", "names")) {
    v <- attr(first, a, exact = TRUE)
    if (!is.null(v)) attr(value, a) <- v
  }
  if (any(out[[2L]] != 0L)) attr(value, "status") <- out[[2L]]
  value
}
