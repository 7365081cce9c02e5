# Six simulated SEIR outbreaks of about 200 cases (exponential latent and
# infectious periods, both means 2 days, R0 4), fitted with the default
# settings of seir_mcmc() (latent rate estimated, four chains, default run
# length and priors): R-hat, bulk ESS, and whether each 95% interval covers
# the truth. Run by hand from the package root with the package installed:
#   Rscript tools/studies/seir_outbreaks.R
# Writes tools/studies/seir_outbreaks/summary.csv and summary.md.
library(contagium)
source(file.path("tools", "studies", "stamp.R"))
options(contagium.check_convergence = FALSE)
out_dir <- file.path("tools", "studies", "seir_outbreaks")
dir.create(out_dir, showWarnings = FALSE)
susceptibles <- 199
truth <- c(beta = 4 / (2 * susceptibles), delta = 0.5, gamma = 0.5, R0 = 4)
rows <- list()
for (k in 1:6) {
  set.seed(100 + k)
  sim <- simulate_seir(susceptibles, beta = truth[["beta"]],
                       latent = latent_exponential(mean = 2),
                       rate = truth[["gamma"]], min_cases = 150)
  removals <- sim$removal_times
  started <- Sys.time()
  fit <- seir_mcmc(removals, susceptibles = susceptibles,
                   latent = latent_exponential(), seed = k)
  seconds <- as.numeric(Sys.time() - started, units = "secs")
  s <- summary(fit)
  sens <- prior_sensitivity(fit)
  for (name in names(truth)) {
    rows[[length(rows) + 1]] <- data.frame(
      outbreak = k, cases = length(removals), variable = name,
      truth = truth[[name]], mean = s[name, "mean"],
      lower = s[name, "q2.5"], upper = s[name, "q97.5"],
      covered = s[name, "q2.5"] <= truth[[name]] &&
        truth[[name]] <= s[name, "q97.5"],
      rhat = s[name, "rhat"], ess_bulk = s[name, "ess_bulk"],
      prior_sensitivity = sens$prior[sens$variable == name],
      seconds = seconds)
  }
  cat(sprintf("outbreak %d: %d cases, %.1f s\n", k, length(removals),
              seconds))
}
table <- do.call(rbind, rows)
write.csv(table, file.path(out_dir, "summary.csv"), row.names = FALSE)
lines <- c(
  "# Six simulated SEIR outbreaks, default settings",
  "",
  stamp_line(),
  "",
  "| outbreak | cases | variable | truth | mean (95% interval) | covered | R-hat | bulk ESS | prior sensitivity | seconds |",
  "|---|---|---|---|---|---|---|---|---|---|",
  sprintf("| %d | %d | %s | %.4g | %.4g (%.4g-%.4g) | %s | %.3f | %.0f | %.3f | %.1f |",
          table$outbreak, table$cases, table$variable, table$truth,
          table$mean, table$lower, table$upper, table$covered, table$rhat,
          table$ess_bulk, table$prior_sensitivity, table$seconds),
  "",
  sprintf("Worst R-hat %.3f, smallest bulk ESS %.0f, %d of %d intervals cover the truth.",
          max(table$rhat), min(table$ess_bulk), sum(table$covered),
          nrow(table)))
writeLines(lines, file.path(out_dir, "summary.md"))
record_outputs(file.path(out_dir, c("summary.csv", "summary.md")))
cat(lines, sep = "\n")
