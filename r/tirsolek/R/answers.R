#' A plan's curves and risk points
#'
#' The operating characteristic of a plan, as the tool's `probacc2 oc --json`
#' gives it: P(accept) over a grid of p (binomial model) or of D for a lot of
#' N items, with the first-sample probabilities, the average sample number
#' (ASN, both samples inspected completely, and curtailed), with a lot size
#' for rectifying inspection the average outgoing quality (AOQ) and average
#' total inspection (ATI) and the AOQL, and the producer's (P(accept) = 0.95)
#' and consumer's (0.10) risk points.
#'
#' @section Lot models: `lot = N` gives the whole-lot model: both samples are
#'   drawn from the lot of N items as it was, D defectives among them
#'   (PROBACC2's hypergeometric model). The hypergeometric type of `OC2c` in
#'   the AcceptanceSampling package draws the second sample from what the
#'   first left, the remaining lot of N - n1 items holding D - x1
#'   defectives: the same plan then has a slightly different OC. That model
#'   is `second_sample = "remaining"` (with `lot = N`), the same model as
#'   `OC2c(type = "hypergeom")`.
#'
#' @param plan A [double_plan()] (or its five numbers).
#' @param lot A lot size N: the whole-lot model over D = 0..N.
#' @param rectify A lot size for rectifying inspection in the binomial model
#'   (adds AOQ, ATI and the AOQL).
#' @param second_sample `"whole"` (the default) or `"remaining"`: where the
#'   second sample is drawn from in the lot model.
#' @param points,max The grid: its number of points and its largest p (or
#'   D); by default the tool's.
#' @param reject Add P(reject) to the curve.
#' @return A list: `plan`, `standard`, `model`, `quality`, `rectify`, `curve`
#'   (a data frame), `risk_points` (a data frame), `aoql`, `svg`.
#' @examples
#' r <- oc(double_plan(1, 4, 4, 50, 100), points = 5)
#' r$curve
#' r$risk_points
#' oc(c(1, 4, 4, 50, 100), lot = 1000, points = 3)$curve
#' oc(c(1, 4, 4, 50, 100), lot = 1000, second_sample = "remaining", points = 3)$curve
#' @export
oc <- function(plan, lot = NULL, rectify = NULL, second_sample = NULL, points = NULL, max = NULL,
               reject = FALSE) {
  plan <- as_plan(plan)
  shape(answer("oc", c(unclass(plan), list(lot = lot, rectify = rectify, second_sample = second_sample,
                                           points = points, max = max, reject = reject, json = TRUE))))
}

#' Whether a plan meets a producer's and a consumer's risk point
#'
#' As `probacc2 assess --json`: the plan's measures at the AQL and the LTPD,
#' whether P(accept) >= 1 - alpha at the AQL and P(accept) <= beta at the
#' LTPD, and `met` for both.
#'
#' @inheritParams oc
#' @param aql,ltpd The acceptable quality level and the lot tolerance
#'   percent defective, as fractions (or D in the lot model).
#' @param alpha,beta The producer's and consumer's risks (0.05 and 0.10 by
#'   default).
#' @return A list: `plan`, `standard`, `model`, `N`, `second_sample`,
#'   `rectify`, `request`, `aql`, `ltpd`, `met`, `aoql`.
#' @examples
#' a <- assess(double_plan(0, 4, 3, 69, 69), aql = 0.01, ltpd = 0.05)
#' a$met
#' a$aql$pa
#' @export
assess <- function(plan, aql, ltpd, alpha = NULL, beta = NULL, lot = NULL, rectify = NULL,
                   second_sample = NULL) {
  plan <- as_plan(plan)
  shape(answer("assess", c(unclass(plan), list(aql = aql, ltpd = ltpd, alpha = alpha, beta = beta, lot = lot,
                                               rectify = rectify, second_sample = second_sample,
                                               json = TRUE))))
}

#' The least double plan meeting two risk points
#'
#' As `probacc2 design --json`: an exact search for the double plan with
#' the least ASN (at the AQL by default) meeting P(accept) >= 1 - alpha at
#' the AQL and P(accept) <= beta at the LTPD; or, with `minimise = "ati"` (or
#' a `process_average`), the least average total inspection at the process
#' average under an LTPD or an AOQ limit, for a lot size.
#'
#' @inheritParams assess
#' @param n2 `"equal"` (n2 = n1, the default), `"double"` or `"free"`.
#' @param r1 `"c2+1"` (the default) or `"free"`.
#' @param minimise `"asn-aql"`, `"asn-ltpd"`, `"asn-max"` or `"ati"`.
#' @param max_c,max_calls The search's bounds.
#' @param process_average,aoql_limit For the least ATI.
#' @return A list: `found`, `complete`, `searched`, `model`, `request`,
#'   `plan` (the plan's numbers), `aql`, `ltpd` (its measures there),
#'   `single` (the smallest single plan meeting both), `asn_saving` and the
#'   rest of the tool's record; `plan` is a [double_plan()].
#' @examples
#' d <- design(aql = 0.01, ltpd = 0.05)
#' d$plan
#' d$aql$asn
#' @export
design <- function(aql = NULL, ltpd = NULL, alpha = NULL, beta = NULL, lot = NULL, rectify = NULL,
                   second_sample = NULL, n2 = NULL, r1 = NULL, minimise = NULL, max_c = NULL, max_calls = NULL,
                   process_average = NULL, aoql_limit = NULL) {
  record <- answer("design", list(aql = aql, ltpd = ltpd, alpha = alpha, beta = beta, lot = lot, rectify = rectify,
                                  second_sample = second_sample, n2 = n2, r1 = r1, minimise = minimise,
                                  max_c = max_c, max_calls = max_calls, process_average = process_average,
                                  aoql_limit = aoql_limit, json = TRUE))
  record <- shape(record)
  if (is.list(record$plan) && !is.null(record$plan$c1))
    record$plan <- structure(record$plan, class = c("double_plan", "tirsolek_plan"))
  record
}

#' Plans side by side
#'
#' As `probacc2 compare --json`: each plan's risk points with its measures
#' there, its AOQL with a lot size, and its curve on one grid.
#'
#' @inheritParams oc
#' @param plans A list of plans: [double_plan()]s, [single_plan()]s or
#'   their numbers (five or two).
#' @param asn Add the ASN curves to the picture (the record has them anyway).
#' @return A list: `model`, `N`, `second_sample`, `rectify`, `quality` and
#'   `plans`, a list with each plan's `kind`, `plan`, `standard`,
#'   `risk_points` (a data frame), `aoql` and `curve` (a data frame).
#' @examples
#' r <- compare(list(double_plan(1, 4, 4, 50, 100), single_plan(132, 3)), points = 3)
#' r$plans[[2]]$risk_points
#' @export
compare <- function(plans, lot = NULL, rectify = NULL, second_sample = NULL, points = NULL, max = NULL,
                    asn = FALSE) {
  if (inherits(plans, "tirsolek_plan") || !is.list(plans)) plans <- list(plans)
  words <- lapply(plans, function(p) plan_word(as_plan(p)))
  names(words) <- paste0("plan", seq_along(words))
  shape(answer("compare", c(words, list(lot = lot, rectify = rectify, second_sample = second_sample,
                                        points = points, max = max, asn = asn, json = TRUE))))
}

#' A plan of the standard's sampling tables
#'
#' As `probacc2 table --json`: the code letter for a lot size and inspection
#' level (Table I), the cell of the double-sampling table (Tables III-A, -B,
#' -C for normal, tightened and reduced inspection) at an AQL column, its
#' plan, the single plan of the same cell, and the cell's source and flag.
#'
#' @param lot_size The lot size.
#' @param level The inspection level: `"I"`, `"II"` (default), `"III"`,
#'   `"S-1"` to `"S-4"`.
#' @param aql The AQL column, in percent (`1.0` or `"1.0"`; the text as the
#'   table's column is headed, `"0.65"`).
#' @param inspection `"normal"` (default), `"tightened"` or `"reduced"`.
#' @return A list: `lot_size`, `level`, `inspection`, `code_letter`,
#'   `table`, `aql`, `reference`, `cell`, `plan`, `five_numbers`,
#'   `single_of_cell`, `flag`, `source` and the rest of the tool's record;
#'   `five_numbers` is a [double_plan()] where the cell holds a plan.
#' @examples
#' s <- standard_plan(1200, "II", 1.0)
#' s$reference
#' s$five_numbers
#' @export
standard_plan <- function(lot_size, level = "II", aql = 1.0, inspection = "normal") {
  if (is.numeric(aql)) aql <- format(aql, nsmall = 1)
  record <- shape(answer("table", list(lot_size = lot_size, level = level, aql = aql, inspection = inspection,
                                       json = TRUE)))
  if (is.list(record$five_numbers) && !is.null(record$five_numbers$c1))
    record$five_numbers <- structure(record$five_numbers, class = c("double_plan", "tirsolek_plan"))
  record
}

#' A printable report of a plan
#'
#' As `probacc2 report --html FILE --json`: one HTML page with the plan's
#' OC, ASN, AOQ and ATI curves, its table of measures, its risk points, with
#' `aql` and `ltpd` its assessment, and the record's header (date, the R
#' package as the program that wrote it, the module's release and build;
#' `SOURCE_DATE_EPOCH` fixes the date). Written to `file`.
#'
#' @inheritParams assess
#' @param file The page's file name.
#' @param title The page's title (the plan's by default).
#' @param standard A table reference `"LOT:LEVEL:AQL[:INSPECTION]"` naming
#'   the plan's cell of the standard's tables (the plan is still given, as
#'   [standard_plan()]'s `five_numbers`).
#' @param scheme With `standard`: add the switching scheme of the cell.
#' @param points,max The table's rows and the grid's largest p (or D).
#' @return The report's facts as a list (the tool's `--json`), invisibly.
#' @examples
#' f <- tempfile(fileext = ".html")
#' r <- report_html(double_plan(0, 4, 3, 69, 69), f, aql = 0.01, ltpd = 0.05, rectify = 2000)
#' r$met
#' unlink(f)
#' @export
report_html <- function(plan, file, title = NULL, aql = NULL, ltpd = NULL, alpha = NULL, beta = NULL,
                        lot = NULL, rectify = NULL, second_sample = NULL, points = NULL, max = NULL,
                        standard = NULL, scheme = FALSE) {
  if (!is.character(file) || length(file) != 1L || is.na(file)) stop("file must be a file name", call. = FALSE)
  fields <- list(html = basename(file), title = title, aql = aql, ltpd = ltpd, alpha = alpha, beta = beta,
                 lot = lot, rectify = rectify, second_sample = second_sample, points = points, max = max,
                 scheme = scheme, json = TRUE)
  fields <- c(unclass(as_plan(plan)), fields)
  if (is.null(standard)) standard <- ""
  out <- answer("report", fields, standard = standard)
  writeLines(out$html, file, sep = "", useBytes = TRUE)
  invisible(shape(out$record))
}

#' The switching scheme's long-run operating characteristic
#'
#' As `probacc2 scheme --json`: for the cell of the standard's tables (lot
#' size, inspection level, AQL column), the long-run OC of the switching
#' scheme beside the OCs of its normal and tightened plans (and with
#' `reduced = TRUE` its reduced plan), the probability that a run on
#' tightened inspection ends in discontinuation and the lots before it.
#'
#' @inheritParams standard_plan
#' @param edition The rules: `"z1.4"` (the default: 5 lots not accepted on
#'   tightened inspection discontinue), `"105e"` (10 consecutive lots on
#'   tightened inspection) or `"iso1999"`.
#' @param reduced Add reduced inspection to the scheme.
#' @param points,max The grid: its number of points (21 by default) and its
#'   largest p.
#' @return A list: `lot_size`, `level`, `aql`, `code_letter`, `model`,
#'   `edition`, `normal`, `tightened`, `reduced`, `curve` (a data frame) and
#'   `at_aql`.
#' @examples
#' s <- scheme(1200, "II", 1.0, points = 5)
#' s$curve
#' @export
scheme <- function(lot_size, level = "II", aql = 1.0, edition = NULL, reduced = FALSE, points = NULL,
                   max = NULL) {
  if (is.numeric(aql)) aql <- format(aql, nsmall = 1)
  shape(answer("scheme", list(lot_size = lot_size, level = level, aql = aql, edition = edition, reduced = reduced,
                              points = points, max = max, json = TRUE)))
}

#' Which inspection applies to the next lot
#'
#' As `probacc2 switch --json`: the standard's switching rules (normal to
#' tightened, tightened to normal, reduced to normal, discontinuation by
#' the edition's rule) applied to the lots so far, each switch with the lots
#' that caused it, the inspection of the next lot, and what the conditions
#' of reduced inspection give.
#'
#' @param lots The lots in order: a data frame with a first column of lot
#'   ids and either a logical column `accepted` or the defectives found,
#'   `x1` (and `x2` where a second sample was drawn, `NA` otherwise), judged
#'   by the plans of `standard`.
#' @param standard The cell whose plans judge lots given by their counts,
#'   `"LOT:LEVEL:AQL"`.
#' @param start The first lot's inspection: `"normal"` (default),
#'   `"tightened"` or `"reduced"`.
#' @param edition As for [scheme()].
#' @param authority_approves The responsible authority approves reduced
#'   inspection.
#' @param limit_number Table VIII's limit number from your copy of the
#'   standard.
#' @return A list: `lots`, `edition`, `start`, `next` (the next lot, its
#'   inspection and why), `reduced` (eligible, accepted lots, defectives,
#'   why) and `switches` (a data frame).
#' @examples
#' lots <- data.frame(lot = 1:12, x1 = c(0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1),
#'                    x2 = c(NA, 0, NA, NA, NA, 1, NA, NA, NA, NA, NA, 1))
#' s <- switch_next(lots, standard = "1200:II:1.0", authority_approves = TRUE)
#' s$switches
#' s$`next`$inspection
#' @export
switch_next <- function(lots, standard = NULL, start = NULL, edition = NULL, authority_approves = FALSE,
                        limit_number = NULL) {
  if (!is.data.frame(lots) || ncol(lots) < 2L) stop("lots must be a data frame: lot ids, then accepted or x1 (and x2)",
                                                    call. = FALSE)
  id <- as.character(lots[[1L]])
  if (any(grepl("[,\"\r\n]", id))) stop("a lot id holds a comma, a quote or a line break", call. = FALSE)
  if (!is.null(lots$accepted)) {
    if (!is.logical(lots$accepted) || anyNA(lots$accepted)) stop("accepted must be TRUE or FALSE for every lot",
                                                                 call. = FALSE)
    rows <- paste(id, ifelse(lots$accepted, "accepted", "rejected"), sep = ",")
  } else if (!is.null(lots$x1)) {
    count <- function(x) ifelse(is.na(x), "", format(x, scientific = FALSE, trim = TRUE))
    x2 <- if (is.null(lots$x2)) rep(NA, nrow(lots)) else lots$x2
    rows <- ifelse(is.na(x2), paste(id, count(lots$x1), sep = ","), paste(id, count(lots$x1), count(x2), sep = ","))
  } else {
    stop("lots must have a column accepted, or x1 (and x2)", call. = FALSE)
  }
  fields <- list(standard = standard, start = start, edition = edition, authority_approves = authority_approves,
                 limit_number = limit_number, json = TRUE)
  shape(answer("switch", fields, extra = paste0(paste(rows, collapse = "\n"), "\n")))
}
