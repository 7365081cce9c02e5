# Four runs of seir_mcmc() (seeds 1 to 4) on a major outbreak simulated
# with simulate_seir(200, beta = 0.01, latent = latent_exponential(mean = 2),
# rate = 0.5): R-hat of each parameter across the runs (posterior::rhat),
# bulk effective sample size, and whether the pooled 95% intervals cover
# the truth. Settings: the defaults; ten times the default run; and
# weakly informative Gamma(2, 2) priors on the latent and removal rates.
# Run by hand from the package root (uses 4 cores):
#   Rscript tools/studies/rhat_seir.R [engine]
# Writes tools/studies/calibration/rhat_seir_<engine>.csv.
suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))
args <- commandArgs(trailingOnly = TRUE)
engine <- if (length(args)) args[1] else "labelled"
set.seed(1)
epi <- simulate_seir(200, beta = 0.01, latent = latent_exponential(mean = 2),
                     rate = 0.5, min_cases = 50)
cat(sprintf("%d cases\n", length(epi$removal_times)))
truth <- c(beta = 0.01, delta = 0.5, gamma = 0.5)
settings <- list(
  default = list(),
  ten_times_longer = list(iterations = 110000, burn_in = 10000, thin = 10),
  gamma_2_2_rate_priors = list(priors = list(latent_rate = c(2, 2),
                                             removal_rate = c(2, 2))))
rows <- list()
for (name in names(settings)) {
  started <- proc.time()[["elapsed"]]
  fits <- parallel::mclapply(1:4, function(seed)
    do.call(seir_mcmc, c(list(epi$removal_times, 200, engine = engine,
                              seed = seed), settings[[name]])),
    mc.cores = 4)
  seconds <- proc.time()[["elapsed"]] - started
  for (par in names(truth)) {
    chains <- sapply(fits, function(f) as.matrix(f$chains)[, par])
    q <- stats::quantile(chains, c(0.025, 0.975))
    rows[[length(rows) + 1]] <- data.frame(
      engine = engine, setting = name, parameter = par, truth = truth[[par]],
      median = stats::median(chains), lower = q[[1]], upper = q[[2]],
      covered = q[[1]] < truth[[par]] && truth[[par]] < q[[2]],
      rhat = posterior::rhat(chains), ess_bulk = posterior::ess_bulk(chains),
      seconds = seconds)
  }
}
table <- do.call(rbind, rows)
print(table, digits = 4)
utils::write.csv(table, file.path("tools", "studies", "calibration",
                                  sprintf("rhat_seir_%s.csv", engine)),
                 row.names = FALSE)
record_outputs(file.path("tools", "studies", "calibration",
                         sprintf("rhat_seir_%s.csv", engine)))
