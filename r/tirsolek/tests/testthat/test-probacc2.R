test_that("the README's example has the module's value", {
  expect_identical(bits(probacc2(1, 4, 4, 50, 100, 0.02)), bits(0.885966523808007))
  expect_identical(format(probacc2(1, 4, 4, 50, 100, 0.02), digits = 15), "0.885966523808007")
})

test_that("100 000 seeded plans of both models have the bits and statuses of the tool's batch", {
  tool <- tool_path()
  plans <- random_plans(100000, seed = 30)
  dir <- withr::local_tempdir()
  input <- file.path(dir, "plans.csv")
  output <- file.path(dir, "out.csv")
  fields <- lapply(plans[1:7], csv_field)
  rows <- ifelse(plans$lot, do.call(paste, c(fields, sep = ",")), do.call(paste, c(fields[1:6], sep = ",")))
  writeLines(c("c1,r1,c2,n1,n2,p_or_D,N", rows), input)
  code <- system2(tool, c("batch", shQuote(input), "--threads", "1"), stdout = output, stderr = FALSE)
  expect_true(code %in% c(0L, 2L, 3L))
  got <- utils::read.csv(output, colClasses = "character", na.strings = character(0))
  expect_identical(nrow(got), nrow(plans))

  lot <- plans$lot
  value <- numeric(nrow(plans))
  status <- integer(nrow(plans))
  b <- with(plans[!lot, ], probacc2(c1, r1, c2, n1, n2, x))
  l <- with(plans[lot, ], probacc2(c1, r1, c2, n1, n2, D = x, N = N))
  value[!lot] <- b
  value[lot] <- l
  status[!lot] <- if (is.null(attr(b, "status"))) 0L else attr(b, "status")
  status[lot] <- if (is.null(attr(l, "status"))) 0L else attr(l, "status")

  expect_identical(status, as.integer(got$status))
  ok <- status == 0L
  tool_value <- tirsolek:::read_doubles(got$result)
  expect_identical(bits(value[ok]), bits(tool_value[ok]))
  expect_true(all(is.na(value[!ok])) && all(got$result[!ok] == ""))
  # Both models, every status and a fair share of refusals.
  expect_setequal(unique(status), c(0L, 120833L, 120836L))
  expect_true(mean(!ok) > 0.05 && mean(!ok) < 0.5)
  expect_true(sum(lot & ok) > 20000 && sum(!lot & ok) > 30000)

  # The first refusal's words are the tool's, with the status.
  refused <- which(!ok)[1:40]
  for (i in refused) {
    r <- plans[i, ]
    call <- if (r$lot) quote(probacc2(r$c1, r$r1, r$c2, r$n1, r$n2, D = r$x, N = r$N, errors = "stop"))
            else quote(probacc2(r$c1, r$r1, r$c2, r$n1, r$n2, r$x, errors = "stop"))
    name <- if (status[i] == 120836L) "invalid argument" else "bad argument"
    expect_error(eval(call), paste0("element 1: ", got$message[i], "; status ", status[i], " (", name, ")"),
                 fixed = TRUE)
  }
})

test_that("arguments recycle as dbinom's do and keep the longest's attributes", {
  p <- c(a = 0.01, b = 0.02, c = 0.05)
  v <- probacc2(1, 4, 4, 50, 100, p)
  expect_named(v, c("a", "b", "c"))
  each <- vapply(unname(p), function(q) probacc2(1, 4, 4, 50, 100, q), 0)
  expect_identical(bits(v), bits(each))
  # Lengths that are not multiples recycle as well (no warning, as dbinom).
  w <- probacc2(1, c(4, 5), 4, 50, 100, p)
  expect_identical(bits(w), bits(c(probacc2(1, 4, 4, 50, 100, 0.01), probacc2(1, 5, 4, 50, 100, 0.02),
                                   probacc2(1, 4, 4, 50, 100, 0.05))))
  m <- matrix(c(0.01, 0.02, 0.03, 0.04), 2)
  expect_identical(dim(probacc2(1, 4, 4, 50, 100, m)), c(2L, 2L))
  expect_identical(probacc2(1, 4, 4, 50, 100, numeric(0)), numeric(0))
  expect_identical(bits(probacc2(1L, 4L, 4L, 50L, 100L, D = 20L, N = 1000L)),
                   bits(probacc2(1, 4, 4, 50, 100, D = 20, N = 1000)))
})

test_that("a refused element is NA with the module's status; NA in gives NA out", {
  cases <- data.frame(
    r1 = c(4, 2, 4, 4, 4, 4),
    p = c(0.02, 0.02, NA, NaN, 1.5, -0.1),
    status = c(0L, 120836L, 120833L, 120833L, 120836L, 120836L))
  v <- probacc2(1, cases$r1, 4, 50, 100, cases$p)
  expect_identical(is.na(v), cases$status != 0L)
  expect_identical(attr(v, "status"), cases$status)
  expect_identical(probacc2(NA, 4, 4, 50, 100, 0.02), structure(NA_real_, status = 120833L))
  expect_identical(probacc2(1, 4, 4, 50, 100, D = NA, N = 1000), structure(NA_real_, status = 120833L))
  expect_null(attributes(probacc2(1, 4, 4, 50, 100, c(0, 1))))
  expect_error(probacc2(1, 4, 4, 50, c(100, 100, 1), c(0.1, NA, 0.2), errors = "stop"),
               "^element 2: argument 6 \\(p\\) refused: the value is missing")
})

test_that("a call that cannot be made stops with its reason", {
  expect_error(probacc2(1, 4, 4, 50, 100), "give p, or both D and N")
  expect_error(probacc2(1, 4, 4, 50, 100, 0.02, D = 1, N = 10), "not both")
  expect_error(probacc2(1, 4, 4, 50, 100, D = 1), "give p, or both D and N")
  expect_error(probacc2("1", 4, 4, 50, 100, 0.02), "c1 must be numeric \\(here character\\)")
  expect_error(probacc2(1, 4, 4, 50, 100, 0.02, errors = "raise"), "should be one of")
})
