#' The curves of a plan
#'
#' Draws, with base graphics, the plan's OC curve (P(accept)), its ASN, and
#' with a lot size for rectifying inspection (`rectify`, or `lot` for the
#' whole-lot model) its AOQ and ATI curves, in one figure of four panels,
#' from the record of [oc()]. The producer's and consumer's risk points are
#' marked on each curve (between the grid's points, where they fall, by
#' linear interpolation), and the AOQL on the AOQ curve. Without a lot size
#' the AOQ and ATI panels say that they need one.
#'
#' @inheritParams oc
#' @param x A [double_plan()].
#' @param points The grid's number of points (101 by default).
#' @param max The grid's largest p (or D); by default the tool's.
#' @param ... Passed on to [graphics::plot()] for each panel.
#' @return The [oc()] record drawn, invisibly.
#' @examples
#' plot(double_plan(1, 4, 4, 50, 100))
#' plot(double_plan(1, 4, 4, 50, 100), rectify = 2000)
#' @export
plot.double_plan <- function(x, lot = NULL, rectify = NULL, second_sample = NULL, points = 101, max = NULL, ...) {
  record <- oc(x, lot = lot, rectify = rectify, second_sample = second_sample, points = points, max = max)
  curve <- record$curve
  q <- record$quality
  xs <- curve[[q]]
  risk <- record$risk_points
  old <- graphics::par(mfrow = c(2L, 2L), mar = c(4, 4, 2.5, 1))
  on.exit(graphics::par(old))
  panel <- function(column, title, ylab) {
    if (is.null(curve[[column]])) {
      graphics::plot.new()
      graphics::title(main = title)
      graphics::text(0.5, 0.5, "needs a lot size:\nrectify = L (or lot = N)")
      return(invisible())
    }
    graphics::plot(xs, curve[[column]], type = "l", main = title, xlab = q, ylab = ylab, ...)
    if (NROW(risk) > 0L && !is.null(risk[[q]])) {
      at <- stats::approx(xs, curve[[column]], xout = risk[[q]], ties = "ordered")$y
      graphics::points(risk[[q]], at, pch = 19, col = c("darkgreen", "firebrick")[seq_len(NROW(risk))])
      graphics::abline(v = risk[[q]], lty = 3, col = "grey50")
    }
  }
  panel("pa", "OC", "P(accept)")
  if (NROW(risk) > 0L)
    graphics::legend("topright", bty = "n", pch = 19, cex = 0.75, col = c("darkgreen", "firebrick"),
                     legend = sprintf("P(accept) = %s at %s = %s", format(risk$target), q, signif(risk[[q]], 4)))
  panel("asn", "ASN", "items inspected, average")
  panel("aoq", "AOQ", "outgoing quality")
  if (is.list(record$aoql) && !is.null(record$aoql$aoql))
    graphics::abline(h = record$aoql$aoql, lty = 2, col = "grey40")
  panel("ati", "ATI", "items inspected, average")
  invisible(record)
}
