# The labelled SIR moves of the times with each case's infector drawn
# beside its time against the moves with the infectors summed out, side by
# side on the same outbreaks (one chain each, exponential periods, priors
# Gamma(1, 1) on beta's scale and the removal rate): seconds per 1,000
# sweeps, effective samples of beta per sweep and per second, and the
# ratio of the two kinds' effective samples per second. sir_mcmc() uses
# the infector moves from 3,000 cases (INFECTOR_MOVES_FROM), about where
# they begin to win.
# Run with: R_LIBS=<library> Rscript bench/infector_moves.R [sizes]

suppressPackageStartupMessages(library(contagium))
options(contagium.check_convergence = FALSE)

args <- commandArgs(TRUE)
sizes <- if (length(args) >= 1) as.numeric(strsplit(args[1], ",")[[1]]) else
  c(30, 100, 300, 1000, 3000)

# A simulated outbreak of about `cases` cases among 1.3 times as many
# people (R0 2, mean period 1), the first that reaches half that size.
outbreak <- function(cases, seed) {
  set.seed(seed)
  population <- round(1.3 * cases)
  repeat {
    sim <- simulate_sir(population - 1, beta = 2 / population, rate = 1)
    if (length(sim$removal_times) >= 0.5 * cases) break
  }
  list(removals = sim$removal_times, susceptibles = population - 1)
}

run <- function(data, with_infector, sweeps) {
  options(contagium.infector_moves = with_infector)
  on.exit(options(contagium.infector_moves = NA))
  n <- length(data$removals)
  priors <- list(infection_rate = c(1, n), removal_rate = c(1, 1))
  t <- proc.time()
  fit <- sir_mcmc(data$removals, data$susceptibles, iterations = sweeps,
                  burn_in = sweeps %/% 10, chains = 1, seed = 1,
                  priors = priors, keep_times = FALSE)
  seconds <- (proc.time() - t)[["elapsed"]]
  kept <- sweeps - sweeps %/% 10
  ess <- posterior::ess_bulk(as.matrix(fit$chains[, "beta"]))
  c(seconds_per_1000 = 1000 * seconds / sweeps, ess_per_sweep = ess / kept,
    ess_per_second = ess / seconds)
}

rows <- lapply(sizes, function(size) {
  data <- outbreak(size, seed = size)
  sweeps <- if (size <= 300) 20000 else if (size <= 1000) 10000 else 5000
  summed <- run(data, FALSE, sweeps)
  infector <- run(data, TRUE, sweeps)
  data.frame(cases = length(data$removals), sweeps = sweeps,
             summed_s_per_1000 = summed[[1]],
             infector_s_per_1000 = infector[[1]],
             summed_ess_per_sweep = summed[[2]],
             infector_ess_per_sweep = infector[[2]],
             infector_over_summed_ess_per_s = infector[[3]] / summed[[3]])
})
print(do.call(rbind, rows), digits = 3, row.names = FALSE)
