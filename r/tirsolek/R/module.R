#' @useDynLib tirsolek, .registration = TRUE, .fixes = "C_"
NULL

.state <- new.env(parent = emptyenv())

# The module file the package loads unless told otherwise: the one built
# with the package, in its libs/module/ folder.
installed_module <- function() {
  file.path(system.file(package = "tirsolek"), paste0("libs", .Platform$r_arch), "module", "tirsolek.so")
}

#' The module the package computes with
#'
#' Every value the package gives comes from the tirsolek module (the loadable
#' function module a host statistics environment loads), loaded by the
#' package the way a host loads it: its entry point, its catalogue, and
#' PROBACC2 called through the host's argument frames. So every value has the
#' module's bits. By default the package loads the module built with it (in
#' the installed package's `libs/module/tirsolek.so`); the environment
#' variable `TIRSOLEK_MODULE`, read at the first evaluation, or
#' `use_module()` name another module file.
#'
#' @param path The module file to load.
#' @return `use_module()`: the module's identification, invisibly.
#'   `module_info()`: the identification of the loaded module (loading the
#'   default one first): its file, name, version, release, build date,
#'   platform, build tag and the SHA-256 of the file.
#' @examples
#' module_info()$release
#' @export
module_info <- function() {
  ensure_module()
  .Call(C_tirsolek_identification)
}

#' @rdname module_info
#' @export
use_module <- function(path) {
  if (!is.character(path) || length(path) != 1L || is.na(path) || !nzchar(path))
    stop("path must be the name of a module file", call. = FALSE)
  why <- .Call(C_tirsolek_open, path.expand(path))
  if (!is.null(why)) stop(why, call. = FALSE)
  .state$path <- path
  invisible(.Call(C_tirsolek_identification))
}

ensure_module <- function() {
  if (is.null(.state$path)) {
    path <- Sys.getenv("TIRSOLEK_MODULE")
    use_module(if (nzchar(path)) path else installed_module())
  }
  invisible(.state$path)
}

# A command of the answers layer: the record as lists, or a condition of
# class tirsolek_refusal with the layer's message, field and exit code.
answer <- function(command, fields, standard = "", extra = standard) {
  ensure_module()
  fields <- fields[!vapply(fields, is.null, logical(1))]
  out <- .Call(C_tirsolek_answer, command, fields, extra,
               as.character(utils::packageVersion("tirsolek")))
  if (!is.null(out[[2L]])) refuse(out[[2L]])
  out[[1L]]
}

refuse <- function(refusal) {
  stop(structure(class = c("tirsolek_refusal", "error", "condition"),
                 list(message = user_words(refusal$message, refusal$field), call = NULL, field = refusal$field,
                      exit_code = refusal$exit_code)))
}

# The layer's words with an option named as the argument R users give:
# "--max-calls takes ..." becomes "max_calls takes ...". The tool quotes a
# value typed as text, which an R number is not.
user_words <- function(message, field) {
  if (!nzchar(field)) return(message)
  option <- paste0("--", gsub("_", "-", field, fixed = TRUE))
  if (startsWith(message, option)) message <- paste0(field, substring(message, nchar(option) + 1L))
  message
}

# A record's lists shaped for R: an array of flat objects with the same
# members becomes a data frame (a null member NA), recursively.
shape <- function(x) {
  if (!is.list(x)) return(x)
  if (is.null(names(x)) && length(x) > 0L && all(vapply(x, flat_object, logical(1)))) {
    members <- names(x[[1L]])
    if (all(vapply(x, function(e) identical(names(e), members), logical(1)))) {
      columns <- lapply(members, function(m) {
        v <- lapply(x, function(e) if (is.null(e[[m]])) NA else e[[m]])
        unlist(v, use.names = FALSE)
      })
      names(columns) <- members
      return(as.data.frame(columns, stringsAsFactors = FALSE, optional = TRUE))
    }
  }
  nm <- names(x)
  out <- lapply(x, function(e) if (is.null(e)) NULL else shape(e))
  # lapply keeps NULL members in place.
  names(out) <- nm
  out
}

flat_object <- function(e) {
  is.list(e) && !is.null(names(e)) &&
    all(vapply(e, function(m) is.null(m) || (is.atomic(m) && length(m) == 1L), logical(1)))
}

# Decimal texts read by the C++ library (correctly rounded); "" is NA.
read_doubles <- function(x) .Call(C_tirsolek_read_doubles, as.character(x))
