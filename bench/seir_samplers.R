# Speed of the Markov SEIR samplers on a simulated epidemic: prints the
# iterations per second of each. Run with
#   R_LIBS=<library> Rscript bench/seir_samplers.R
library(contagium)
set.seed(1)
epi <- simulate_seir(400, beta = 0.005, latent = latent_exponential(mean = 2),
                     rate = 1, min_cases = 250)
cat(length(epi$removal_times), "cases\n")
latents <- list(estimated = latent_exponential(),
                fixed = latent_fixed(2),
                known_mean = latent_exponential(mean = 2))
iterations <- 20000
for (name in names(latents)) {
  elapsed <- system.time(
    seir_mcmc(epi$removal_times, 400, latent = latents[[name]],
              engine = "ordered", iterations = iterations, burn_in = 1000,
              thin = 1, chains = 1)
  )[["elapsed"]]
  cat(sprintf("%-10s %8.0f iterations/s\n", name, iterations / elapsed))
}
