# Long runs of the SEIR model on the Hagelloch measles data, by hand (not
# by CI): four chains, three at a time, per latent model, their posterior summary
# of R0 and the mean latent and infectious periods, with the prior
# sensitivity of each (prior_sensitivity()), written to
# tools/studies/hagelloch/summary.csv for the vignette and the README
# (default priors).
# Run from the package root: Rscript tools/studies/hagelloch.R
library(contagium)
source(file.path("tools", "studies", "stamp.R"))
future::plan(future::multisession, workers = 3)
latents <- list(estimated = latent_exponential(), fixed_10 = latent_fixed(10))
rows <- list()
for (name in names(latents)) {
  started <- Sys.time()
  fit <- seir_mcmc(hagelloch$removal_day, susceptibles = 187,
                   latent = latents[[name]], chains = 4, iterations = 60000,
                   burn_in = 10000, thin = 20, seed = 1861)
  seconds <- as.double(difftime(Sys.time(), started, units = "secs"))
  draws <- as.matrix(fit$chains)
  derived <- cbind(
    R0 = draws[, "beta"] * 187 / draws[, "gamma"],
    mean_infectious = 1 / draws[, "gamma"],
    mean_latent = if ("delta" %in% colnames(draws)) 1 / draws[, "delta"]
                  else rep(10, nrow(draws)))
  statistics <- summary(fit)
  sensitivity <- prior_sensitivity(fit)
  sensitivity_of <- function(quantity) {
    variable <- c(R0 = "R0", mean_infectious = "infectious_mean",
                  mean_latent = "latent_mean")[[quantity]]
    row <- sensitivity[sensitivity$variable == variable, ]
    if (!nrow(row)) return(c(NA, "-"))
    c(row$prior, row$diagnosis)
  }
  for (quantity in colnames(derived)) {
    x <- derived[, quantity]
    rhat <- if (quantity == "R0") statistics["R0", "rhat"] else
      if (quantity == "mean_infectious") statistics["gamma", "rhat"] else
      if (name == "estimated") statistics["delta", "rhat"] else NA
    rows[[length(rows) + 1]] <- data.frame(
      latent = name, quantity = quantity, mean = mean(x),
      lower = unname(stats::quantile(x, 0.025)),
      upper = unname(stats::quantile(x, 0.975)), rhat = rhat,
      prior_sensitivity = as.numeric(sensitivity_of(quantity)[1]),
      verdict = sensitivity_of(quantity)[2],
      chains = 4, iterations = 60000, seconds = round(seconds))
  }
}
table <- do.call(rbind, rows)
print(table, digits = 3)
utils::write.csv(table, "tools/studies/hagelloch/summary.csv", row.names = FALSE)
record_outputs("tools/studies/hagelloch/summary.csv")
