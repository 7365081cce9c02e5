# Four default runs of seir_mcmc() (seeds 1 to 4) on a major outbreak simulated
# with an estimated-latent-rate model, R0 about 4: R-hat of each parameter
# across the runs (posterior::rhat) and whether the pooled 95% intervals
# cover the truth. Run by hand from the package root:
#   Rscript tools/rhat_seir.R [engine]
# Writes tools/calibration/rhat_seir_<engine>.csv.
suppressPackageStartupMessages(library(contagium))
args <- commandArgs(trailingOnly = TRUE)
engine <- if (length(args)) args[1] else "labelled"
set.seed(1)
epi <- simulate_seir(200, beta = 0.01, latent = latent_exponential(mean = 2),
                     rate = 0.5, min_cases = 50)
cat(sprintf("%d cases\n", length(epi$removal_times)))
truth <- c(beta = 0.01, delta = 0.5, gamma = 0.5)
started <- proc.time()[["elapsed"]]
fits <- lapply(1:4, function(seed)
  seir_mcmc(epi$removal_times, 200, engine = engine, seed = seed))
seconds <- proc.time()[["elapsed"]] - started
rows <- lapply(names(truth), function(par) {
  chains <- sapply(fits, function(f) as.matrix(f$chains)[, par])
  pooled <- as.vector(chains)
  q <- stats::quantile(pooled, c(0.025, 0.975))
  data.frame(engine = engine, parameter = par, truth = truth[[par]],
             mean = mean(pooled), lower = q[[1]], upper = q[[2]],
             covered = q[[1]] < truth[[par]] && truth[[par]] < q[[2]],
             rhat = posterior::rhat(chains),
             ess_bulk = posterior::ess_bulk(chains))
})
table <- do.call(rbind, rows)
print(table, digits = 4)
cat(sprintf("four runs: %.1f s\n", seconds))
utils::write.csv(table, file.path("tools", "calibration",
                                  sprintf("rhat_seir_%s.csv", engine)),
                 row.names = FALSE)
