test_that("the package loads its own module, and another on request", {
  info <- module_info()
  expect_identical(info$module, "tirsolek")
  expect_true(endsWith(info$file, file.path("libs", "module", "tirsolek.so")))
  expect_match(info$sha256, "^[0-9a-f]{64}$")
  expect_error(use_module(file.path(withr::local_tempdir(), "none.so")), "cannot load the module")
  expect_identical(module_info()$file, info$file)  # a failed load keeps the module loaded
  expect_error(use_module(""), "path must be the name of a module file")
  expect_error(use_module(c("a", "b")), "path must be the name of a module file")
})

test_that("the tool's module, built by CMake, gives the same bits as the package's", {
  other <- file.path(dirname(tool_path()), "tirsolek.so")
  grid <- expand.grid(p = c(0, 1e-9, 0.001, 0.013, 0.02, 0.05, 0.2, 0.5, 0.999, 1), c1 = 0:3)
  mine <- probacc2(grid$c1, grid$c1 + 3, grid$c1 + 4, 50, 100, grid$p)
  lot <- probacc2(grid$c1, grid$c1 + 3, grid$c1 + 4, 50, 100, D = round(grid$p * 1000), N = 1000)
  own <- module_info()$file
  on.exit(use_module(own))
  use_module(other)
  expect_identical(module_info()$file, normalizePath(other))
  expect_identical(bits(probacc2(grid$c1, grid$c1 + 3, grid$c1 + 4, 50, 100, grid$p)), bits(mine))
  expect_identical(bits(probacc2(grid$c1, grid$c1 + 3, grid$c1 + 4, 50, 100, D = round(grid$p * 1000), N = 1000)),
                   bits(lot))
})
