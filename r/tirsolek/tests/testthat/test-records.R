# Every record the package gives is the tool's --json record: the same
# members in the same order, the same values to the bit (jsonlite reads the
# tool's numbers with strtod, correctly rounded).

# Whole numbers as doubles, as the package's records hold every number.
as_doubles <- function(x) {
  if (is.list(x)) {
    out <- lapply(x, function(e) if (is.null(e)) NULL else as_doubles(e))
    names(out) <- names(x)
    return(out)
  }
  if (is.integer(x)) as.double(x) else x
}

expect_record <- function(command, fields, words) {
  record <- tirsolek:::answer(command, fields)
  expect_identical(as_doubles(record), as_doubles(tool_json(words)), label = paste(words, collapse = " "))
}

plan <- list(c1 = 1, r1 = 4, c2 = 4, n1 = 50, n2 = 100)
plan_words <- c("1", "4", "4", "50", "100")
best <- list(c1 = 0, r1 = 4, c2 = 3, n1 = 69, n2 = 69)
best_words <- c("0", "4", "3", "69", "69")

test_that("oc's records are the tool's", {
  cases <- list(
    list(c(plan, points = 5), c("oc", plan_words, "--points", "5")),
    list(c(plan, lot = 1000, points = 7), c("oc", plan_words, "--lot", "1000", "--points", "7")),
    list(c(plan, lot = 1000, second_sample = "remaining", points = 7),
         c("oc", plan_words, "--lot", "1000", "--second-sample", "remaining", "--points", "7")),
    list(c(plan, rectify = 2000, reject = TRUE, max = 0.2),
         c("oc", plan_words, "--rectify", "2000", "--reject", "--max", "0.2")),
    list(list(c1 = 1.5, r1 = 4, c2 = 4.9, n1 = 50, n2 = 100, points = 4), c("oc", "1.5", "4", "4.9", "50", "100", "--points", "4")),
    list(list(c1 = 3, r1 = 7, c2 = 12, n1 = 1250, n2 = 2500, lot = 100000),
         c("oc", "3", "7", "12", "1250", "2500", "--lot", "100000")))
  for (case in cases) expect_record("oc", c(case[[1]], json = TRUE), case[[2]])
})

test_that("assess, design, compare and the standard's tables give the tool's records", {
  cases <- list(
    list("assess", c(best, aql = 0.01, ltpd = 0.05), c("assess", best_words, "--aql", "0.01", "--ltpd", "0.05")),
    list("assess", c(plan, aql = "1%", ltpd = 0.08, alpha = 0.1, beta = 0.05, rectify = 2000),
         c("assess", plan_words, "--aql", "1%", "--ltpd", "0.08", "--alpha", "0.1", "--beta", "0.05", "--rectify", "2000")),
    list("assess", c(plan, aql = 0.01, ltpd = 0.06, lot = 1000),
         c("assess", plan_words, "--aql", "0.01", "--ltpd", "0.06", "--lot", "1000")),
    list("design", list(aql = 0.01, ltpd = 0.05), c("design", "--aql", "0.01", "--ltpd", "0.05")),
    list("design", list(aql = 0.02, ltpd = 0.08, n2 = "double", minimise = "asn-max"),
         c("design", "--aql", "0.02", "--ltpd", "0.08", "--n2", "double", "--minimise", "asn-max")),
    list("design", list(process_average = 0.01, ltpd = 0.05, rectify = 2000),
         c("design", "--process-average", "0.01", "--ltpd", "0.05", "--rectify", "2000")),
    list("compare", list(plan1 = "1,4,4,50,100", plan2 = "132,3", points = 5),
         c("compare", "1,4,4,50,100", "132,3", "--points", "5")),
    list("compare", list(plan1 = "0,4,3,69,69", plan2 = "1,4,4,50,100", lot = 2000, asn = TRUE),
         c("compare", "0,4,3,69,69", "1,4,4,50,100", "--lot", "2000", "--asn")),
    list("table", list(lot_size = 1200, level = "II", aql = "1.0"),
         c("table", "--lot-size", "1200", "--level", "II", "--aql", "1.0")),
    list("table", list(lot_size = 500, level = "I", aql = "0.65", inspection = "tightened"),
         c("table", "--lot-size", "500", "--level", "I", "--aql", "0.65", "--inspection", "tightened")),
    list("table", list(lot_size = 40, level = "S-2", aql = "4.0", inspection = "reduced"),
         c("table", "--lot-size", "40", "--level", "S-2", "--aql", "4.0", "--inspection", "reduced")))
  for (case in cases) expect_record(case[[1]], c(case[[2]], json = TRUE), case[[3]])
})

test_that("the public functions shape the same records", {
  raw <- tirsolek:::answer("oc", c(plan, rectify = 2000, points = 9, json = TRUE))
  r <- oc(double_plan(1, 4, 4, 50, 100), rectify = 2000, points = 9)
  expect_s3_class(r$curve, "data.frame")
  expect_identical(names(r$curve), names(raw$curve[[1]]))
  for (column in names(r$curve))
    expect_identical(bits(r$curve[[column]]), bits(vapply(raw$curve, function(e) e[[column]], 0)))
  expect_identical(r$aoql, raw$aoql)
  d <- design(aql = 0.01, ltpd = 0.05)
  expect_s3_class(d$plan, "double_plan")
  expect_identical(unclass(d$plan), best)
  expect_identical(assess(d$plan, 0.01, 0.05)$met, TRUE)
  s <- standard_plan(1200, "II", 1.0)
  expect_identical(unclass(s$five_numbers), list(c1 = 0, r1 = 3, c2 = 3, n1 = 50, n2 = 50))
  expect_identical(s$reference, "Table III-A, code letter J, AQL 1.0")
  cmp <- compare(list(double_plan(1, 4, 4, 50, 100), single_plan(132, 3), c(0, 4, 3, 69, 69)), points = 5)
  expect_identical(vapply(cmp$plans, function(p) p$kind, ""), c("double", "single", "double"))
  expect_identical(nrow(cmp$plans[[2]]$curve), 5L)
})

test_that("the report's facts are the tool's and its page is written", {
  withr::local_envvar(SOURCE_DATE_EPOCH = "1767225600")
  dir <- withr::local_tempdir()
  page <- file.path(dir, "plan.html")
  facts <- report_html(double_plan(0, 4, 3, 69, 69), page, aql = 0.01, ltpd = 0.05, rectify = 2000)
  tool <- tool_json(c("report", best_words, "--aql", "0.01", "--ltpd", "0.05", "--rectify", "2000",
                      "--html", file.path(dir, "tool.html")))
  mine <- as_doubles(tirsolek:::answer("report", c(best, html = "plan.html", aql = 0.01, ltpd = 0.05,
                                                    rectify = 2000, json = TRUE))$record)
  tool <- as_doubles(tool)
  expect_identical(names(mine), names(tool))
  keep <- setdiff(names(tool), c("record", "html"))
  expect_identical(mine[keep], tool[keep])
  expect_true(facts$met)
  html <- readLines(page, warn = FALSE)
  expect_true(any(grepl("tirsolek R package", html, fixed = TRUE)))
  expect_true(any(grepl("2026-01-01", html, fixed = TRUE)))
  expect_true(sum(grepl("<svg", html, fixed = TRUE)) >= 4L)

  # A plan named by its cell of the standard's tables, with the cell's scheme.
  cell <- standard_plan(1200, "II", 1.0)$five_numbers
  facts <- report_html(cell, page, standard = "1200:II:1.0", scheme = TRUE)
  tool <- as_doubles(tool_json(c("report", "--standard", "1200:II:1.0", "--scheme", "--html",
                                 file.path(dir, "tool.html"))))
  mine <- as_doubles(tirsolek:::answer("report", c(unclass(cell), html = "plan.html", scheme = TRUE, json = TRUE),
                                       standard = "1200:II:1.0")$record)
  keep <- setdiff(names(tool), c("record", "html"))
  expect_identical(names(mine), names(tool))
  expect_identical(mine[keep], tool[keep])
  expect_identical(facts$standard$reference, "Table III-A, code letter J, AQL 1.0")
  expect_error(report_html(cell, page, standard = "1200:IV:1.0"), "level")
})

test_that("refusals carry the tool's words and exit codes", {
  cases <- list(
    list("oc", c(plan, points = "1"), c("oc", plan_words, "--points", "1")),
    list("oc", list(c1 = 1, r1 = 2, c2 = 4, n1 = 50, n2 = 100), c("oc", "1", "2", "4", "50", "100")),
    list("oc", list(c1 = NA, r1 = 4, c2 = 4, n1 = 50, n2 = 100), c("oc", ".", "4", "4", "50", "100")),
    list("oc", c(plan, lot = 100), c("oc", plan_words, "--lot", "100")),
    list("assess", c(plan, aql = "2", ltpd = 0.1), c("assess", plan_words, "--aql", "2", "--ltpd", "0.1")),
    list("design", list(aql = "0.05", ltpd = "0.01"), c("design", "--aql", "0.05", "--ltpd", "0.01")),
    list("table", list(lot_size = "1200", level = "IV", aql = "1.0"),
         c("table", "--lot-size", "1200", "--level", "IV", "--aql", "1.0")))
  for (case in cases) {
    tool <- run_tool(case[[3]])
    words <- sub("^probacc2: ", "", tool[1])
    err <- tryCatch(tirsolek:::answer(case[[1]], case[[2]]), tirsolek_refusal = function(e) e)
    expect_s3_class(err, "tirsolek_refusal")
    expect_identical(err$exit_code, attr(tool, "exit_code"), label = words)
    expect_identical(conditionMessage(err), tirsolek:::user_words(words, err$field), label = words)
  }
  expect_error(double_plan(1, 2, 4, 50, 100), "argument 2 (r1) refused", fixed = TRUE)
  expect_error(oc(double_plan(1, 4, 4, 50, 100), points = 1),
               "^points takes a whole number from 2 to 100000 \\(here 1\\)")
  expect_error(double_plan(n = c(50, 100), c = c(1, 4), r = c(4, 6)), "r[2] must be c[2] + 1", fixed = TRUE)
  expect_error(tirsolek:::answer("oc", c(plan, points = list(1:2))), "points takes one value")
})

test_that("the OC2c argument form is the same plan", {
  expect_identical(double_plan(n = c(50, 100), c = c(1, 4), r = c(4, 5)), double_plan(1, 4, 4, 50, 100))
  expect_identical(unclass(double_plan(1.7, 4, 4, 50.5, 100)), plan)
  p <- double_plan(1, 4, 4, 50, 100)
  expect_identical(format(p), "double plan: n1 = 50, c1 = 1, r1 = 4; n2 = 100, c2 = 4")
  expect_identical(as.data.frame(p), data.frame(c1 = 1, r1 = 4, c2 = 4, n1 = 50, n2 = 100))
  expect_output(print(single_plan(132, 3)), "single plan: n = 132, c = 3")
  expect_output(print(summary(p)), "risk points")
  expect_output(print(summary(p, lot = 1000)), "model: lot-size, lot of 1000, second sample from the whole lot")
  expect_output(print(summary(p, rectify = 2000)), "AOQL")
})

test_that("plot draws the four curves with the risk points", {
  dir <- withr::local_tempdir()
  grDevices::pdf(file.path(dir, "plot.pdf"))
  on.exit(grDevices::dev.off())
  r <- plot(double_plan(1, 4, 4, 50, 100), rectify = 2000, points = 21)
  expect_identical(nrow(r$curve), 21L)
  expect_true(all(c("pa", "asn", "aoq", "ati") %in% names(r$curve)))
  expect_silent(plot(double_plan(1, 4, 4, 50, 100)))
})

test_that("the switching scheme and the switching rules give the tool's records", {
  expect_record("scheme", list(lot_size = 1200, level = "II", aql = "1.0", points = 5, json = TRUE),
                c("scheme", "--lot-size", "1200", "--level", "II", "--aql", "1.0", "--points", "5"))
  expect_record("scheme", list(lot_size = 500, level = "I", aql = "2.5", edition = "105e", reduced = TRUE,
                               points = 4, json = TRUE),
                c("scheme", "--lot-size", "500", "--level", "I", "--aql", "2.5", "--edition", "105e", "--reduced",
                  "--points", "4"))
  s <- scheme(1200, "II", 1.0, points = 5)
  expect_s3_class(s$curve, "data.frame")
  expect_identical(nrow(s$curve), 5L)

  dir <- withr::local_tempdir()
  file <- file.path(dir, "lots.csv")
  lots <- data.frame(lot = 1:12, x1 = c(0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1),
                     x2 = c(NA, 0, NA, NA, NA, 1, NA, NA, NA, NA, NA, 1))
  writeLines(c("lot,x1,x2", "1,0", "2,1,0", "3,0", "4,0", "5,0", "6,2,1", "7,0", "8,0", "9,0", "10,0", "11,0",
               "12,1,1"), file)
  for (approves in c(TRUE, FALSE)) {
    words <- c("switch", "--standard", "1200:II:1.0", if (approves) "--authority-approves", file)
    mine <- switch_next(lots, standard = "1200:II:1.0", authority_approves = approves)
    raw <- tirsolek:::answer("switch", list(standard = "1200:II:1.0", authority_approves = approves, json = TRUE),
                             extra = paste0(paste(readLines(file)[-1], collapse = "\n"), "\n"))
    expect_identical(as_doubles(raw), as_doubles(tool_json(words)))
  }
  expect_identical(switch_next(lots, "1200:II:1.0", authority_approves = TRUE)$`next`$inspection, "normal")
  results <- data.frame(lot = c("a", "b", "c", "d"), accepted = c(TRUE, FALSE, FALSE, TRUE))
  writeLines(c("a,accepted", "b,rejected", "c,rejected", "d,accepted"), file)
  expect_identical(as_doubles(tirsolek:::answer("switch", list(json = TRUE), extra = paste0(
    paste(readLines(file), collapse = "\n"), "\n"))), as_doubles(tool_json(c("switch", file))))
  expect_identical(switch_next(results)$`next`$inspection, "tightened")
  expect_error(switch_next(data.frame(lot = 1, x1 = -1)), "line 1")
})
