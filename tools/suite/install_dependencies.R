# Installs what the test suite needs and this machine lacks: the R packages
# the DESCRIPTION imports or suggests, and the system tools that build and
# check the vignette (pandoc, qpdf).
#
#   Rscript tools/install_dependencies.R
#
# R packages come from Debian's r-cran-* packages when running as root on a
# Debian-like system (prebuilt, so quicker), and otherwise, or for those
# Debian lacks, from install.packages() with the repositories this R session
# is configured with (getOption("repos")). Without root, they go to the
# first writable library, or to R_LIBS_USER (created).
#
# Exit status: 0 when every R package is available afterwards (the system
# tools are optional: without them tools/check runs the suite without the
# vignette, and says so); 1, with a message naming what is missing,
# otherwise.

say <- function(...) cat("install_dependencies: ", ..., "\n", sep = "")

description <- function(path) {
  fields <- read.dcf(path, fields = c("Imports", "Suggests", "LinkingTo",
                                      "Depends"))
  text <- paste(fields[!is.na(fields)], collapse = ",")
  entries <- trimws(strsplit(text, ",")[[1]])
  names <- trimws(sub("\\(.*", "", entries))
  names <- names[nzchar(names) & names != "R"]
  base <- rownames(installed.packages(priority = "base"))
  unique(setdiff(names, base))
}

is_installed <- function(p) {
  nzchar(system.file(package = p)) ||
    requireNamespace(p, quietly = TRUE)
}

missing_packages <- function(packages) {
  packages[!vapply(packages, is_installed, logical(1))]
}

running_as_root <- function() {
  identical(unname(Sys.info()[["effective_user"]]), "root")
}

has_apt <- function() nzchar(Sys.which("apt-get"))

apt_available <- function(debs) {
  # apt-cache policy prints "Candidate: (none)" or nothing for unknown ones
  if (!length(debs)) return(character())
  out <- suppressWarnings(system2("apt-cache", c("policy", debs),
                                  stdout = TRUE, stderr = FALSE))
  found <- character()
  current <- NULL
  for (line in out) {
    if (grepl("^[^ ].*:$", line)) current <- sub(":$", "", line)
    if (!is.null(current) && grepl("^ +Candidate: ", line) &&
        !grepl("(none)", line, fixed = TRUE)) found <- c(found, current)
  }
  intersect(debs, found)
}

apt_updated <- FALSE
apt_install <- function(debs) {
  if (!length(debs)) return(invisible(TRUE))
  if (!apt_updated) {
    system2("apt-get", c("update", "-qq"), stdout = FALSE, stderr = FALSE)
    apt_updated <<- TRUE
  }
  status <- system2("apt-get", c("install", "-y", "-qq",
                                 "--no-install-recommends", debs),
                    stdout = FALSE, stderr = FALSE,
                    env = "DEBIAN_FRONTEND=noninteractive")
  invisible(status == 0)
}

writable_library <- function() {
  for (lib in .libPaths()) if (file.access(lib, 2) == 0) return(lib)
  lib <- Sys.getenv("R_LIBS_USER")
  if (!nzchar(lib)) return(NULL)
  lib <- path.expand(strsplit(lib, .Platform$path.sep)[[1]][1])
  dir.create(lib, recursive = TRUE, showWarnings = FALSE)
  .libPaths(c(lib, .libPaths()))
  if (file.access(lib, 2) == 0) lib else NULL
}

root <- normalizePath(file.path(dirname(sub("^--file=", "",
  grep("^--file=", commandArgs(FALSE), value = TRUE)[1])), "..", ".."))
packages <- description(file.path(root, "DESCRIPTION"))
need <- missing_packages(packages)
root_user <- running_as_root()

if (length(need) && root_user && has_apt()) {
  debs <- paste0("r-cran-", tolower(need))
  debs <- apt_available(debs)
  if (length(debs)) {
    say("installing Debian packages: ", paste(debs, collapse = " "))
    apt_install(debs)
  }
  need <- missing_packages(need)
}

if (length(need)) {
  repos <- getOption("repos")
  if (!length(repos) || all(repos %in% c("", "@CRAN@"))) {
    say("no package repository is configured (getOption(\"repos\")); ",
        "set one, for example in ~/.Rprofile, or install these packages: ",
        paste(need, collapse = ", "))
    quit(status = 1)
  }
  lib <- writable_library()
  if (is.null(lib)) {
    say("no writable R library (set R_LIBS_USER); missing R packages: ",
        paste(need, collapse = ", "))
    quit(status = 1)
  }
  say("installing R packages into ", lib, ": ", paste(need, collapse = " "))
  ncpus <- max(1L, min(4L, parallel::detectCores(), na.rm = TRUE))
  unreachable <- FALSE
  withCallingHandlers(
    try(utils::install.packages(need, lib = lib, Ncpus = ncpus,
                                quiet = TRUE), silent = TRUE),
    warning = function(w) {
      # R's own advice for packages it cannot find is about other R
      # versions, which misleads when the repository cannot be reached
      if (grepl("unable to access index|cannot open URL|status was",
                conditionMessage(w)))
        unreachable <<- TRUE
      else if (!grepl("not available", conditionMessage(w)))
        say("warning: ", conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  need <- missing_packages(need)
  if (length(need)) {
    why <- if (unreachable) {
      paste0("the configured repositories (", paste(repos, collapse = ", "),
             ") cannot be reached: no network?")
    } else {
      "the configured repositories lack them, or they failed to build"
    }
    say("could not install these R packages: ", paste(need, collapse = ", "),
        "; ", why, " The test suite needs them; install them and run again.")
    quit(status = 1)
  }
}

tools_needed <- c("pandoc", "qpdf")
tools_missing <- tools_needed[!nzchar(Sys.which(tools_needed))]
if (length(tools_missing) && root_user && has_apt()) {
  debs <- apt_available(tools_missing)
  if (length(debs)) {
    say("installing system tools: ", paste(debs, collapse = " "))
    apt_install(debs)
  }
  tools_missing <- tools_needed[!nzchar(Sys.which(tools_needed))]
}
if (length(tools_missing)) {
  say("missing system tools: ", paste(tools_missing, collapse = ", "),
      " (install them with the system's package manager, for example ",
      "'sudo apt-get install ", paste(tools_missing, collapse = " "), "'). ",
      "The test suite runs without building the vignette.")
}
say("every R package the suite needs is installed")
