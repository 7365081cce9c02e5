# Hagelloch with houses, school classes and the community, by hand (not
# by CI): the homogeneous and the layered SIR models, exponential and
# gamma infectious periods, and the homogeneous and layered SEIR models
# with a latent period of 10 days, four chains each on three workers and the
# default priors; the posterior of every rate, reproduction number,
# share and mean period, and the predictive check of both models against
# the observed removals. Preschool children belong to no class (each a
# group of its own). Outputs in tools/studies/groups/:
# hagelloch_summary.csv and .md, hagelloch_predictive.csv (final size,
# duration and the time to half the removals of simulated outbreaks
# against the observed) and hagelloch_predictive_<model>_<period>.png.
# Run from the package root: Rscript tools/studies/hagelloch_groups.R
suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))
future::plan(future::multisession, workers = 3)

h <- hagelloch
class <- ifelse(h$class == "preschool", paste0("home", h$case), h$class)
groups <- data.frame(house = h$house, class = class)
iterations <- 20000
burn_in <- 2000
variables <- c("beta", "beta_house", "beta_class", "R0", "R_community",
               "R_house", "R_class", "share_community", "share_house",
               "share_class", "mean_period", "shape")
fits <- list()
rows <- list()
for (period in c("exponential", "gamma")) {
  for (model in c("homogeneous", "layered")) {
    started <- Sys.time()
    fit <- sir_mcmc(h$removal_day, susceptibles = 187, period = period,
                    groups = if (model == "layered") groups,
                    iterations = iterations, burn_in = burn_in,
                    chains = 4, seed = 1861, keep_times = FALSE)
    seconds <- as.double(difftime(Sys.time(), started, units = "secs"))
    fits[[paste(model, period)]] <- fit
    s <- summary(fit)
    for (v in intersect(variables, rownames(s))) {
      rows[[length(rows) + 1]] <- data.frame(
        model = model, period = period, variable = v, mean = s[v, "mean"],
        q2.5 = s[v, "q2.5"], q97.5 = s[v, "q97.5"], rhat = s[v, "rhat"],
        ess_bulk = s[v, "ess_bulk"], seconds = round(seconds))
    }
  }
}
# The SEIR models with the latent period fixed at 10 days (as in the
# vignette), exponential infectious periods.
for (model in c("homogeneous", "layered")) {
  started <- Sys.time()
  fit <- seir_mcmc(h$removal_day, susceptibles = 187,
                   latent = latent_fixed(10),
                   groups = if (model == "layered") groups,
                   iterations = iterations, burn_in = burn_in,
                   chains = 4, seed = 1861, keep_times = FALSE)
  seconds <- as.double(difftime(Sys.time(), started, units = "secs"))
  fits[[paste(model, "SEIR")]] <- fit
  s <- summary(fit)
  for (v in intersect(variables, rownames(s))) {
    rows[[length(rows) + 1]] <- data.frame(
      model = model, period = "SEIR, latent 10 days", variable = v,
      mean = s[v, "mean"], q2.5 = s[v, "q2.5"], q97.5 = s[v, "q97.5"],
      rhat = s[v, "rhat"], ess_bulk = s[v, "ess_bulk"],
      seconds = round(seconds))
  }
}
table <- do.call(rbind, rows)
rownames(table) <- NULL
print(table, digits = 3)
out <- file.path("tools", "studies", "groups")
dir.create(out, showWarnings = FALSE)
utils::write.csv(table, file.path(out, "hagelloch_summary.csv"),
                 row.names = FALSE)
writeLines(c("# Hagelloch: homogeneous and layered SIR models", "",
             stamp_line(), "",
             sprintf("Four chains of %d sweeps (burn-in %d), default priors.",
                     iterations, burn_in), "",
             "| model | period | variable | mean | 2.5% | 97.5% | R-hat | bulk ESS |",
             "| --- | --- | --- | --- | --- | --- | --- | --- |",
             sprintf("| %s | %s | %s | %.4g | %.4g | %.4g | %.3f | %.0f |",
                     table$model, table$period, table$variable, table$mean,
                     table$q2.5, table$q97.5, table$rhat, table$ess_bulk)),
           file.path(out, "hagelloch_summary.md"))

# The predictive check: outbreaks simulated from each posterior, taking
# off, against the observed final size, duration and the day by which
# half the removals happened.
observed <- sort(h$removal_day)
statistic <- function(removal) {
  c(final_size = length(removal), duration = diff(range(removal)),
    half_removed = stats::median(removal) - min(removal))
}
check_rows <- list()
curves <- list()
for (name in names(fits)) {
  sims <- simulate(fits[[name]], nsim = 400, seed = 7)
  per <- do.call(rbind, lapply(split(sims$removal, sims$simulation),
                               statistic))
  obs <- statistic(observed)
  for (s in colnames(per)) {
    check_rows[[length(check_rows) + 1]] <- data.frame(
      fit = name, statistic = s, observed = obs[[s]],
      predictive_median = stats::median(per[, s]),
      q2.5 = stats::quantile(per[, s], 0.025, names = FALSE),
      q97.5 = stats::quantile(per[, s], 0.975, names = FALSE),
      p_below = mean(per[, s] < obs[[s]]))
  }
  curves[[name]] <- sims
}
checks <- do.call(rbind, check_rows)
print(checks, digits = 3)
utils::write.csv(checks, file.path(out, "hagelloch_predictive.csv"),
                 row.names = FALSE)
pictures <- character()
for (name in names(fits)) {
  file <- file.path(out, sprintf("hagelloch_predictive_%s.png",
                                 gsub(" ", "_", name)))
  png(file, width = 800, height = 700)
  plot(fits[[name]], which = "predictive", simulations = curves[[name]])
  dev.off()
  pictures <- c(pictures, file)
}
record_outputs(c(file.path(out, c("hagelloch_summary.csv",
                                  "hagelloch_summary.md",
                                  "hagelloch_predictive.csv")), pictures))
