# The labelled engine against the ordered samplers, measured side by side
# in one run:
#   1. effective samples of beta per second on Abakaliki, priors beta ~
#      Gamma(10, 1e4) and gamma ~ Gamma(10, 100), each engine with its
#      default run length (the whole call timed, the median of three),
#      and their ratio;
#   2. on simulated outbreaks of about 1,000 and 10,000 cases, the time of
#      one labelled sweep divided by the time of one from-scratch
#      evaluation of the labelled likelihood of the same history.
# Run with: R_LIBS=<library> Rscript bench/labelled_sir.R

suppressPackageStartupMessages(library(contagium))

elapsed <- function(expr) {
  t <- proc.time()
  force(expr)
  (proc.time() - t)[["elapsed"]]
}

# The median of three timings of one call (the same seed gives the same
# chains each time): a single timing on a shared machine varies by a
# fifth from run to run.
timed <- function(call) {
  seconds <- numeric(3)
  for (k in 1:3) seconds[k] <- elapsed(value <- call())
  list(value = value, seconds = stats::median(seconds))
}

cat("1. ESS of beta per second on Abakaliki (3 seeds each)\n")
priors <- list(infection_rate = c(10, 1e4), removal_rate = c(10, 100))
rows <- list()
for (engine in c("ordered", "labelled")) {
  for (seed in 1:3) {
    run <- timed(function() sir_mcmc(abakaliki$removal_day, 119,
                                     engine = engine, priors = priors,
                                     chains = 1, seed = seed))
    fit <- run$value
    seconds <- run$seconds
    ess <- coda::effectiveSize(fit$chains[, "beta"])
    rows[[length(rows) + 1]] <- data.frame(
      engine = engine, seed = seed, iterations = fit$run$iterations,
      draws = coda::niter(fit$chains), seconds = seconds, ess_beta = ess,
      ess_per_second = ess / seconds,
      mean_beta = mean(fit$chains[, "beta"]),
      mean_gamma = mean(fit$chains[, "gamma"]))
  }
}
table <- do.call(rbind, rows)
rownames(table) <- NULL
print(table, digits = 4)
rate <- tapply(table$ess_per_second, table$engine, stats::median)
cat(sprintf("median ESS(beta)/s: ordered %.1f, labelled %.1f; ratio labelled/ordered = %.0f (required >= 50)\n\n",
            rate[["ordered"]], rate[["labelled"]],
            rate[["labelled"]] / rate[["ordered"]]))

cat("2. One sweep / one from-scratch likelihood evaluation\n")
# The labelled log-likelihood of a history with the family's own period
# density, by sorting all events.
from_scratch <- function(inf, rem, population, code) {
  .Call("labelledLoglikSIR", inf, rem, population, code, c(1, 1, 1.5),
        PACKAGE = "contagium")
}
sweep_rows <- list()
for (size in c(1000, 10000)) {
  population <- round(size * 1.25)
  set.seed(size)
  epi <- simulate_sir(population - 1, beta = 2 / population, rate = 1,
                      min_cases = round(0.8 * size))
  n <- length(epi$removal_times)
  inf <- epi$infection_times
  rem <- epi$removal_times
  reps <- max(20, round(2e6 / n))
  for (period in c("exponential", "gamma", "weibull")) {
    code <- match(period, c("exponential", "gamma", "weibull")) - 1L
    one_eval <- elapsed(for (k in seq_len(reps))
      from_scratch(inf, rem, population, code)) / reps
    init <- list(infection_times = inf, infection_rate = 2 / population)
    if (period == "exponential") init$removal_rate <- 1 else {
      init$infectious_scale <- 1
      init$infectious_shape <- 1
    }
    sweeps <- max(10, round(2e5 / n))
    seconds <- elapsed(sir_mcmc(rem, population - 1, period = period,
                                iterations = sweeps, burn_in = 0, init = init,
                                chains = 1, seed = 1))
    sweep_rows[[length(sweep_rows) + 1]] <- data.frame(
      cases = n, period = period, sweep_ms = 1000 * seconds / sweeps,
      evaluation_ms = 1000 * one_eval,
      ratio = seconds / sweeps / one_eval)
  }
}
sweep_table <- do.call(rbind, sweep_rows)
print(sweep_table, digits = 3)
cat("required: ratio <= 20 at 10,000 cases\n")
