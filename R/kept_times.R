# Whether a labelled run keeps the times of every kept draw. Asked for,
# they are kept; by default only while they take at most
# `kept_times_bound` bytes (8 per time, one time per case and draw, two for
# SEIR fits), so that small outbreaks get their epidemic curves without a
# large fit eating memory. A default run that does not keep them says so,
# with the `thin` that would keep them within the bound.
kept_times_bound <- 50 * 2^20

resolve_keep_times <- function(keep_times, cases, run, chains,
                               times_per_case = 1) {
  if (!is.null(keep_times)) return(check_flag(keep_times, "keep_times"))
  draws <- (run$iterations - run$burn_in) %/% run$thin
  bytes <- 8 * cases * times_per_case * draws * chains
  if (bytes <= kept_times_bound) return(TRUE)
  most_draws <- floor(kept_times_bound / (8 * cases * times_per_case *
                                          chains))
  thinned <- if (most_draws >= 1) {
    sprintf(", or within %.0f MB with `thin = %.0f`",
            kept_times_bound / 2^20,
            ceiling((run$iterations - run$burn_in) / most_draws))
  } else ""
  message(sprintf(paste0(
    "The infection times of every draw are not kept: they would take %.0f ",
    "MB, above the %.0f MB kept by default, so epidemic_curve() and ",
    "plot(fit, which = \"curve\") will not work on this fit. Keep them ",
    "with `keep_times = TRUE`%s; `keep_times = FALSE` keeps none without ",
    "this message."),
    bytes / 2^20, kept_times_bound / 2^20, thinned))
  FALSE
}
