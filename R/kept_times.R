# Which kept draws of a labelled run keep their times: 0 none, 1 every
# one, k every k-th. Asked for (TRUE), all are kept; by default all while
# they take at most `kept_times_bound` bytes (8 per time, one time per
# case and draw, two for SEIR fits), and beyond that every k-th, k the
# smallest that stays within the bound, so that large fits still get
# their epidemic curves without eating memory; a message says so.
# The bound is getOption("contagium.kept_times_bound", 50 MB).
kept_times_bound <- function() {
  getOption("contagium.kept_times_bound", 50 * 2^20)
}

resolve_keep_times <- function(keep_times, cases, run, chains,
                               times_per_case = 1) {
  if (!is.null(keep_times)) {
    return(as.integer(check_flag(keep_times, "keep_times")))
  }
  draws <- (run$iterations - run$burn_in) %/% run$thin
  bound <- kept_times_bound()
  bytes <- 8 * cases * times_per_case * draws * chains
  if (bytes <= bound) return(1L)
  most_draws <- floor(bound / (8 * cases * times_per_case * chains))
  if (most_draws < 1) {
    message(sprintf(paste0(
      "The infection times of the draws are not kept: those of a single ",
      "draw of every chain take %.0f MB, above the %.0f MB kept by ",
      "default, so epidemic_curve() will not work on this fit. ",
      "`keep_times = TRUE` keeps them all; `keep_times = FALSE` keeps ",
      "none without this message."),
      bytes / draws / 2^20, bound / 2^20))
    return(0L)
  }
  every <- as.integer(ceiling(draws / most_draws))
  message(sprintf(paste0(
    "The infection times of every %s kept draw are kept (%d of %d per ",
    "chain): all of them would take %.0f MB, above the %.0f MB kept by ",
    "default. `keep_times = TRUE` keeps them all; `keep_times = FALSE` ",
    "keeps none without this message."),
    ordinal(every), ceiling(draws / every), draws, bytes / 2^20,
    bound / 2^20))
  every
}

ordinal <- function(k) {
  suffix <- vapply(k, function(k) {
    if (k %% 100 %in% 11:13) return("th")
    switch(as.character(k %% 10), "1" = "st", "2" = "nd", "3" = "rd", "th")
  }, "")
  paste0(k, suffix)
}
