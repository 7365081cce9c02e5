# Effective samples per second of beta, the latent rate delta and the
# removal rate gamma on one simulated SEIR outbreak of about 200 cases
# (exponential latent and infectious periods, both means 2 days, R0 4; the
# first outbreak of tools/seir_outbreaks.R), fitted with the latent rate
# estimated and the default settings, under the old default priors
# (Gamma(0.001, 0.001) on every rate, given explicitly) and under the
# current defaults, measured side by side in one run. Bulk ESS from the
# posterior package, as summary() reports it; the median of three timings
# of the same seed.
# Run with
#   R_LIBS=<library> Rscript bench/priors_ess.R
suppressPackageStartupMessages(library(contagium))
options(contagium.check_convergence = FALSE)
set.seed(101)
epi <- simulate_seir(199, beta = 4 / (2 * 199),
                     latent = latent_exponential(mean = 2), rate = 0.5,
                     min_cases = 150)
removals <- epi$removal_times
prior_sets <- list(
  old_defaults = list(infection_rate = c(0.001, 0.001),
                      latent_rate = c(0.001, 0.001),
                      removal_rate = c(0.001, 0.001)),
  current_defaults = list()
)
rows <- lapply(names(prior_sets), function(name) {
  times <- numeric(3)
  for (k in 1:3) {
    times[k] <- system.time(fit <- seir_mcmc(
      removals, susceptibles = 199, latent = latent_exponential(),
      priors = prior_sets[[name]], seed = 1))[["elapsed"]]
  }
  seconds <- stats::median(times)
  s <- summary(fit)
  data.frame(priors = name, seconds = seconds,
             ess_beta = s["beta", "ess_bulk"],
             ess_delta = s["delta", "ess_bulk"],
             ess_gamma = s["gamma", "ess_bulk"],
             rhat_max = max(s[, "rhat"]),
             beta_per_s = s["beta", "ess_bulk"] / seconds,
             delta_per_s = s["delta", "ess_bulk"] / seconds,
             gamma_per_s = s["gamma", "ess_bulk"] / seconds)
})
table <- do.call(rbind, rows)
cat(sprintf("%d cases, four chains of the default run length each\n",
            length(removals)))
print(table, digits = 3, row.names = FALSE)
ratio <- table[2, c("beta_per_s", "delta_per_s", "gamma_per_s")] /
  table[1, c("beta_per_s", "delta_per_s", "gamma_per_s")]
cat("ESS per second, current over old defaults:\n")
print(round(unlist(ratio), 1))
