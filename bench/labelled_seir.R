# Speed of the labelled SEIR engine, measured side by side in one run:
# 1. effective samples of beta per second of both engines (default runs of
#    the labelled engine, 200000 iterations of the ordered one) on a
#    simulated outbreak of about 100 cases (exponential latent periods with
#    the rate estimated, exponential infectious periods), and their ratio,
#    under informative and under weak priors;
# 2. the time of one sweep divided by the time of one from-scratch
#    evaluation of the labelled likelihood of the same history, at about
#    1,000 and 10,000 cases.
# Run with
#   R_LIBS=<library> Rscript bench/labelled_seir.R
suppressPackageStartupMessages(library(contagium))

# Effective samples of beta per second over three runs (seeds 1 to 3),
# ESS by coda as in summary(), summed over the runs, over their total time.
ess_per_second <- function(run) {
  runs <- lapply(1:3, function(seed) {
    # The median of three timings (the same seed gives the same chains):
    # one timing on a shared machine varies by a fifth from run to run.
    times <- numeric(3)
    for (k in 1:3) times[k] <- system.time(fit <- run(seed))[["elapsed"]]
    elapsed <- stats::median(times)
    c(ess = unname(coda::effectiveSize(fit$chains[, "beta"])),
      seconds = elapsed)
  })
  total <- Reduce(`+`, runs)
  c(total, rate = total[["ess"]] / total[["seconds"]])
}

set.seed(7)
repeat {
  epi <- simulate_seir(150, beta = 0.015, latent = latent_exponential(mean = 1),
                       rate = 1)
  if (abs(length(epi$removal_times) - 100) <= 10) break
}
# Informative priors around the truth, Gamma(10, .) as in
# bench/labelled_sir.R; then weakly informative ones, under which the
# posterior has long ridges (short infectious periods with a large beta,
# short latent periods) that both engines cross slowly.
prior_sets <- list(
  "Gamma(10, .) priors" = list(infection_rate = c(10, 10 / 0.015),
                               removal_rate = c(10, 10),
                               latent_rate = c(10, 10)),
  "weak priors" = list(infection_rate = c(1, 100), removal_rate = c(1, 1),
                       latent_rate = c(1, 1)))
cat(sprintf("Outbreak of %d cases among 151; three runs of each engine\n",
            length(epi$removal_times)))
for (name in names(prior_sets)) {
  priors <- prior_sets[[name]]
  # One chain per run: summed over chains that disagree (the ordered
  # engine's, from dispersed starts), coda's effective sample size would
  # count samples of different places as samples of one posterior.
  labelled <- ess_per_second(function(seed)
    seir_mcmc(epi$removal_times, 150, priors = priors, chains = 1,
              seed = seed))
  ordered <- ess_per_second(function(seed)
    seir_mcmc(epi$removal_times, 150, priors = priors, engine = "ordered",
              iterations = 200000, burn_in = 10000, thin = 10, chains = 1,
              seed = seed))
  cat(name, ":\n", sep = "")
  cat(sprintf("  %-9s ESS(beta) %7.0f in %6.2f s: %9.1f per second\n",
              c("labelled", "ordered"), c(labelled["ess"], ordered["ess"]),
              c(labelled["seconds"], ordered["seconds"]),
              c(labelled["rate"], ordered["rate"])), sep = "")
  cat(sprintf("  ratio labelled / ordered: %.0f\n",
              labelled["rate"] / ordered["rate"]))
}

# A large outbreak simulated directly: event-driven with a priority queue
# kept as sorted vectors would be slow in R, so the epidemic is grown in
# generations of a branching process thinned by the susceptibles left,
# which gives a possible history of the right shape for timing.
large_history <- function(cases, population, r0 = 2, latent = 1,
                          period = 1) {
  infection <- 0
  onset <- stats::rexp(1, 1 / latent)
  removal <- onset + stats::rexp(1, 1 / period)
  frontier <- 1
  while (length(infection) < cases && length(frontier)) {
    next_frontier <- integer(0)
    for (i in frontier) {
      left <- 1 - length(infection) / population
      k <- stats::rpois(1, r0 * left)
      if (k == 0) next
      t <- stats::runif(k, onset[i], removal[i])
      infection <- c(infection, t)
      onset <- c(onset, t + stats::rexp(k, 1 / latent))
      removal <- c(removal, onset[length(onset) - k + seq_len(k)] +
                     stats::rexp(k, 1 / period))
      next_frontier <- c(next_frontier, length(infection) - k + seq_len(k))
      if (length(infection) >= cases) break
    }
    frontier <- next_frontier
  }
  list(infection = infection, onset = onset, removal = removal)
}

for (size in c(1000, 10000)) {
  set.seed(size)
  repeat {
    h <- large_history(size, population = 2 * size)
    if (length(h$removal) >= size) break
  }
  o <- order(h$removal)
  h <- lapply(h, `[`, o)
  n <- length(h$removal)
  population <- 2 * size
  sweeps <- if (size > 5000) 20 else 200
  init <- list(infection_times = h$infection, latency_times = h$onset,
               infection_rate = 2 / population, latent_rate = 1,
               removal_rate = 1)
  one_sweep <- function(k) {
    system.time(seir_mcmc(h$removal, population - 1, init = init,
                          iterations = k, burn_in = 0, chains = 1,
                          seed = 1))[["elapsed"]]
  }
  # Subtract what a run costs besides its sweeps (checks, start, result).
  sweep_time <- (one_sweep(sweeps + 1) - one_sweep(1)) / sweeps
  evaluations <- if (size > 5000) 200 else 2000
  # The native evaluation alone, without the R checks around it.
  evaluate <- function() {
    .Call(contagium:::C_labelledLoglikSEIR, h$infection, h$onset,
          h$removal, as.double(population), c(0, 1, 1, 0), c(0, 1, 1),
          2 / population)
  }
  evaluation_time <- system.time(for (k in seq_len(evaluations))
    evaluate())[["elapsed"]] / evaluations
  cat(sprintf(paste("%6d cases: one sweep %.3g s, one evaluation %.3g s,",
                    "ratio %.1f\n"), n, sweep_time, evaluation_time,
              sweep_time / evaluation_time))
}
