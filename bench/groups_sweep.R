# The layered SIR sweep against the homogeneous one on the same cases,
# measured side by side in one run and printed as a ratio:
#   1. Hagelloch (188 cases) with houses, school classes and the
#      community (three layers);
#   2. a simulated outbreak of about 5,000 cases in a population of 6,000
#      in 1,000 households of six and 50 schools of 120 (three layers).
# Each time is the median of three runs of one chain with the same seed,
# divided by its sweeps; the homogeneous sweep is timed with its default
# moves and with the infectors summed out, as the layered moves have them.
# Run with: R_LIBS=<library> Rscript bench/groups_sweep.R
suppressPackageStartupMessages(library(contagium))
options(contagium.check_convergence = FALSE)

seconds_per_sweep <- function(call, sweeps) {
  times <- vapply(1:3, function(k) {
    t <- proc.time()[["elapsed"]]
    suppressWarnings(call())
    proc.time()[["elapsed"]] - t
  }, 0)
  stats::median(times) / sweeps
}

compare <- function(label, removals, susceptibles, groups, sweeps) {
  cases <- removals[!is.na(removals)]
  homogeneous <- seconds_per_sweep(function() {
    sir_mcmc(cases, susceptibles, chains = 1, iterations = sweeps,
             burn_in = 0, seed = 1, keep_times = FALSE)
  }, sweeps)
  # The homogeneous moves with the infectors summed out, as the layered
  # moves are (the default above draws them from 3000 cases on).
  old <- options(contagium.infector_moves = FALSE)
  summed_out <- seconds_per_sweep(function() {
    sir_mcmc(cases, susceptibles, chains = 1, iterations = sweeps,
             burn_in = 0, seed = 1, keep_times = FALSE)
  }, sweeps)
  options(old)
  layered <- seconds_per_sweep(function() {
    sir_mcmc(removals, if (anyNA(removals)) NULL else susceptibles,
             groups = groups, chains = 1, iterations = sweeps,
             burn_in = 0, seed = 1, keep_times = FALSE)
  }, sweeps)
  data.frame(outbreak = label, cases = length(cases),
             population = susceptibles + 1, sweeps = sweeps,
             homogeneous_ms = 1000 * homogeneous,
             summed_out_ms = 1000 * summed_out, layered_ms = 1000 * layered,
             ratio = layered / homogeneous,
             ratio_summed_out = layered / summed_out)
}

h <- hagelloch
class <- ifelse(h$class == "preschool", paste0("home", h$case), h$class)
rows <- list(compare("Hagelloch", h$removal_day, 187,
                     data.frame(house = h$house, class = class), 2000))

set.seed(2026)
N <- 6000
house <- rep(seq_len(1000), each = 6)
school <- sample(rep(seq_len(50), each = 120))
membership <- cbind(house, school)
repeat {
  out <- contagium:::simulate_grouped_outbreak(
    membership, c(0.18 / N, 0.07, 0.25 / 120), function() rexp(1, 1 / 3))
  if (abs(length(out$removal) - 5000) < 300) break
}
removals <- rep(NA_real_, N)
removals[out$individual] <- out$removal
rows[[2]] <- compare("simulated", removals, N - 1,
                     data.frame(house = house, school = school), 20)
table <- do.call(rbind, rows)
print(table, digits = 3)
