# Where each study output comes from. A study script, run from the package
# root, sources this file and calls record_outputs() on the files it has
# written: each gets a row in tools/studies/STAMPS.md with the command that
# made it, the commit it was made at (marked when the working tree had
# uncommitted changes) and the version of the installed package. Markdown
# outputs also carry that line at their top (stamp_line()), so a reader of
# a table can tell at once whether it is current.

study_manifest <- file.path("tools", "studies", "STAMPS.md")

# The command line of this run, as it would be typed.
study_command <- function() {
  file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                   value = TRUE))
  paste(c("Rscript", file[1], commandArgs(TRUE)), collapse = " ")
}

git_output <- function(...) {
  out <- tryCatch(suppressWarnings(system2("git", c(...), stdout = TRUE,
                                           stderr = FALSE)),
                  error = function(e) character(0))
  if (!is.null(attr(out, "status"))) character(0) else out
}

study_stamp <- function(command = study_command()) {
  commit <- git_output("rev-parse", "--short", "HEAD")
  commit <- if (length(commit)) commit[1] else "unknown"
  if (length(git_output("status", "--porcelain", "--untracked-files=no"))) {
    commit <- paste(commit, "with uncommitted changes")
  }
  list(command = command, commit = commit,
       version = as.character(utils::packageVersion("contagium")),
       date = format(Sys.time(), "%Y-%m-%d", tz = "UTC"))
}

stamp_line <- function(stamp = study_stamp()) {
  sprintf("Made by `%s` at commit %s with contagium %s, %s.", stamp$command,
          stamp$commit, stamp$version, stamp$date)
}

# Reads the manifest's rows (one per output: path, command, commit,
# version, date) as a data frame.
read_manifest <- function(manifest = study_manifest) {
  columns <- c("output", "command", "commit", "version", "date")
  if (!file.exists(manifest)) {
    return(as.data.frame(matrix(character(0), 0, 5,
                                dimnames = list(NULL, columns))))
  }
  lines <- grep("^\\| ", readLines(manifest), value = TRUE)[-1]
  lines <- grep("^\\| ---", lines, value = TRUE, invert = TRUE)
  cells <- lapply(strsplit(sub("^\\| (.*) \\|$", "\\1", lines), " \\| "),
                  function(x) gsub("^`|`$", "", x))
  rows <- do.call(rbind, cells)
  if (is.null(rows)) rows <- matrix(character(0), 0, 5)
  stats::setNames(as.data.frame(rows, stringsAsFactors = FALSE), columns)
}

write_manifest <- function(rows, manifest = study_manifest) {
  rows <- rows[order(rows$output), , drop = FALSE]
  body <- sprintf("| `%s` | `%s` | %s | %s | %s |", rows$output,
                  rows$command, rows$commit, rows$version, rows$date)
  writeLines(c(
    "# Where the study outputs come from",
    "",
    "Written by `tools/studies/stamp.R` (`record_outputs()`) whenever a",
    "study script writes an output: the command, run from the package root,",
    "the commit and the package version it ran with. Rows whose command is",
    "`unknown` were made before outputs were stamped; their commit is the",
    "last one that changed the file.",
    "",
    "| output | command | commit | version | date |",
    "| --- | --- | --- | --- | --- |",
    body), manifest)
}

# Records `paths` (relative to the package root) as made by this run.
record_outputs <- function(paths, stamp = study_stamp()) {
  rows <- read_manifest()
  rows <- rows[!rows$output %in% paths, , drop = FALSE]
  new <- data.frame(output = paths, command = stamp$command,
                    commit = stamp$commit, version = stamp$version,
                    date = stamp$date, stringsAsFactors = FALSE)
  write_manifest(rbind(rows, new))
  invisible(paths)
}
