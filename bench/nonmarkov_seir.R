# Speed of the gamma and Weibull SEIR samplers with a fixed latent period,
# beside the exponential one, on simulated epidemics started from their true
# history (sorted like the removals): prints the iterations per second of
# each. Run with
#   R_LIBS=<library> Rscript bench/nonmarkov_seir.R
library(contagium)
iterations <- 20000
for (period in c("exponential", "gamma", "weibull")) {
  set.seed(1)
  epi <- simulate_seir(400, beta = 0.008, latent = latent_fixed(2),
                       period = period, rate = if (period == "weibull") 0.25
                       else 2, shape = if (period == "exponential") 1 else 2,
                       min_cases = 250)
  elapsed <- system.time(
    seir_mcmc(epi$removal_times, 400, latent = latent_fixed(2), engine = "ordered",
              period = period, iterations = iterations, burn_in = 1000,
              init = list(latency_times = sort(epi$latency_times)),
              thin = 1, chains = 1)
  )[["elapsed"]]
  cat(sprintf("%-12s %4d cases %8.0f iterations/s\n", period,
              length(epi$removal_times), iterations / elapsed))
}
