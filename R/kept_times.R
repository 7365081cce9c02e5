# Whether a labelled run keeps the times of every kept draw. Asked for,
# they are kept; by default only while they take at most
# `kept_times_bound` bytes (8 per time, one time per case and draw, two for
# SEIR fits), so that small outbreaks get their epidemic curves without a
# large fit eating memory.
kept_times_bound <- 50 * 2^20

resolve_keep_times <- function(keep_times, cases, run, chains,
                               times_per_case = 1) {
  if (!is.null(keep_times)) return(check_flag(keep_times, "keep_times"))
  draws <- (run$iterations - run$burn_in) %/% run$thin
  8 * cases * times_per_case * draws * chains <= kept_times_bound
}
