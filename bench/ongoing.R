# The cost of a sweep of the sampler of an outbreak observed until a given
# time (observed_until) against a complete-outbreak sweep of the same
# number of cases: removed plus unremoved, as the ongoing sweep holds them.
#
#   Rscript bench/ongoing.R [sizes]
#   e.g. Rscript bench/ongoing.R 100,400,1000
#
# For each size, an SIR outbreak (exponential periods, R0 about 2) is
# simulated in a population twice its size and cut when half of its cases
# are removed; the ongoing fit starts from the true state (infection times,
# unremoved cases, parameters), the complete fit from the removal times of
# as many cases as the ongoing state holds on average over its run
# (removed plus the mean number unremoved). Both run the same sweeps in
# one session, side by side; the ratio of their seconds per sweep is
# printed.

suppressPackageStartupMessages(library(contagium))
args <- commandArgs(TRUE)
sizes <- if (length(args)) as.integer(strsplit(args[1], ",")[[1]]) else
  c(100L, 400L, 1000L)

sweeps <- 1000
burn_in <- 100
rows <- list()
for (size in sizes) {
  set.seed(size)
  susceptibles <- 2 * size
  repeat {
    epi <- simulate_sir(susceptibles, beta = 2 / susceptibles,
                        period = "exponential", rate = 1)
    if (length(epi$removal_times) >= size) break
  }
  removal <- epi$removal_times
  infection <- epi$infection_times
  until <- sort(removal)[ceiling(length(removal) / 2)]
  seen <- removal <= until
  unremoved <- infection[!seen & infection < until]
  state <- list(infection_times = infection[seen], infection_rate = 2 /
                  susceptibles, removal_rate = 1, unremoved_times = unremoved)
  timed <- function(expr) system.time(expr)[["elapsed"]]
  ongoing_seconds <- timed(ongoing <- suppressWarnings(sir_mcmc(
    removal[seen], susceptibles, observed_until = until, init = state,
    iterations = sweeps, burn_in = burn_in, chains = 1, seed = 1)))
  held <- round(sum(seen) +
                  mean(as.matrix(ongoing$chains)[, "unremoved"]))
  complete_removals <- sort(removal)[seq_len(min(held, length(removal)))]
  complete_seconds <- timed(suppressWarnings(sir_mcmc(
    complete_removals, susceptibles, iterations = sweeps, burn_in = burn_in,
    chains = 1, seed = 1)))
  rows[[length(rows) + 1]] <- data.frame(
    removed = sum(seen), unremoved_true = length(unremoved),
    unremoved_mean = mean(as.matrix(ongoing$chains)[, "unremoved"]),
    cases_held = held,
    ongoing_ms_per_sweep = 1000 * ongoing_seconds / sweeps,
    complete_ms_per_sweep = 1000 * complete_seconds / sweeps,
    ratio = ongoing_seconds / complete_seconds)
}
print(do.call(rbind, rows), digits = 3)
