# The package's library into libs/ (as R installs it) and the module it
# loads into libs/module/, where R/module.R finds it.
libs <- file.path(R_PACKAGE_DIR, paste0("libs", R_ARCH))
dir.create(file.path(libs, "module"), recursive = TRUE, showWarnings = FALSE)
stopifnot(file.copy(paste0("tirsolek", SHLIB_EXT), libs, overwrite = TRUE),
          file.copy(file.path("module", "tirsolek.so"), file.path(libs, "module"), overwrite = TRUE))
