library(testthat)
library(tirsolek)

test_check("tirsolek")
