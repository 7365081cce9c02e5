# Effective samples per second of beta, the latent rate delta and the
# removal rate gamma on one simulated SEIR outbreak of about 200 cases
# (exponential latent and infectious periods, both means 2 days, R0 4; the
# first outbreak of tools/studies/seir_outbreaks.R), latent rate estimated,
# default settings otherwise, under two builds of the package side by side
# in one run: `before` and `after` are library paths holding each build
# (say main before a change and the branch with it). Each build also runs
# 11000 sweeps explicitly, so that a change of the default run length and
# a change of the moves show apart. Bulk ESS from the posterior package,
# as summary() reports it; the median of three timings of the same seed.
# Run with
#   Rscript bench/ridge_ess.R <before library> <after library>
args <- commandArgs(TRUE)
if (length(args) != 2) stop("give the two library paths, before and after")
one_build <- function(library, iterations) {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(
    "suppressPackageStartupMessages(library(contagium))",
    "options(contagium.check_convergence = FALSE)",
    "set.seed(101)",
    "epi <- simulate_seir(199, beta = 4 / (2 * 199),",
    "  latent = latent_exponential(mean = 2), rate = 0.5, min_cases = 150)",
    "times <- numeric(3)",
    "for (k in 1:3) times[k] <- system.time(fit <- seir_mcmc(",
    "  epi$removal_times, susceptibles = 199, latent = latent_exponential(),",
    sprintf("  iterations = %s, seed = 1, keep_times = FALSE))[['elapsed']]",
            if (is.na(iterations)) "NULL" else iterations),
    "s <- summary(fit)",
    "cat(length(epi$removal_times), fit$run$iterations, stats::median(times),",
    "  s['beta', 'ess_bulk'], s['delta', 'ess_bulk'], s['gamma', 'ess_bulk'],",
    "  max(s[, 'rhat']), '\\n')"), script)
  out <- system2(file.path(R.home("bin"), "Rscript"), script, stdout = TRUE,
                 env = paste0("R_LIBS=", library))
  v <- as.numeric(strsplit(trimws(utils::tail(out, 1)), " +")[[1]])
  data.frame(cases = v[1], iterations = v[2], seconds = v[3],
             ess_beta = v[4], ess_delta = v[5], ess_gamma = v[6],
             rhat_max = v[7])
}
rows <- list()
for (build in c("before", "after")) {
  library <- args[[match(build, c("before", "after"))]]
  for (iterations in c(NA, 11000)) {
    row <- one_build(library, iterations)
    rows[[length(rows) + 1]] <- cbind(
      build = build, run = if (is.na(iterations)) "default" else "11000",
      row)
  }
}
table <- do.call(rbind, rows)
table$beta_per_s <- table$ess_beta / table$seconds
table$delta_per_s <- table$ess_delta / table$seconds
table$gamma_per_s <- table$ess_gamma / table$seconds
cat(sprintf("%d cases, four chains each\n", table$cases[1]))
print(table[, names(table) != "cases"], digits = 3, row.names = FALSE)
per_s <- c("beta_per_s", "delta_per_s", "gamma_per_s")
cat("ESS per second, after over before, default runs:\n")
print(round(unlist(table[3, per_s] / table[1, per_s]), 2))
cat("ESS per second, after over before, 11000 sweeps each:\n")
print(round(unlist(table[4, per_s] / table[2, per_s]), 2))
