# Simulation-based calibration of the structured (layered) SIR model, run
# by hand (not by CI):
#
#   Rscript tools/studies/calibrate_groups.R [replicates] [cores] [seed offset]
#   e.g. Rscript tools/studies/calibrate_groups.R 200 3
#
# Two studies on a population of 120 in 30 households of four:
# * "two_layer": the community and the households, exponential periods,
#   priors on the layers' reproduction numbers and on the mean period
#   (the scales the package's defaults use, so that the draw of the
#   period's rate is weighed by the rates' priors);
# * "three_layer": besides, four classes of 30 that cut across the
#   households, gamma periods, gamma priors on the rates themselves;
# * "seir_two_layer": the community and the households in the SEIR model,
#   exponential latent (rate estimated) and infectious periods.
# Each replicate draws the parameters from the fit's priors, simulates an
# outbreak of the layered model from one individual chosen at random,
# redraws everything while the outbreak has fewer than `min_cases` or
# more than `max_cases` cases (the posterior conditions on the data, so
# conditioning on its size keeps the ranks uniform), fits it with the
# same priors and records the rank of each true value among `draws`
# thinned posterior draws and whether the central 50% and 90% intervals
# hold it. Outputs in tools/studies/groups/: calibration_M<replicates>.csv
# and .md (coverage with Monte Carlo standard errors, chi-square test of
# rank uniformity over 10 bins), _<study>.png (rank histograms), _ranks.rds.

suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))
options(contagium.check_convergence = FALSE)

args <- commandArgs(TRUE)
replicates <- if (length(args) >= 1) as.integer(args[1]) else 200L
cores <- if (length(args) >= 2) as.integer(args[2]) else 3L
seed_offset <- if (length(args) >= 3) as.integer(args[3]) else 0L

population <- 120
min_cases <- 10
max_cases <- 100
draws <- 99
run <- list(iterations = 1000 + 60 * draws, burn_in = 1000, thin = 60)

house <- rep(seq_len(30), each = 4)
# Classes cut across houses: each house's four members in four classes.
class <- rep(1:4, times = 30)

studies <- list(
  two_layer = list(
    period = "exponential",
    groups = data.frame(house = house),
    priors = list(R0 = prior_gamma(4, 4), R0_house = prior_gamma(6, 4),
                  infectious_mean = prior_inverse_gamma(10, 9))),
  three_layer = list(
    period = "gamma",
    groups = data.frame(house = house, class = class),
    priors = list(infection_rate = c(10, 10 * 119 / 0.6),
                  infection_rate_house = c(10, 10 * 3 / 1.2),
                  infection_rate_class = c(10, 10 * 29 / 0.6),
                  infectious_scale = c(20, 10),
                  infectious_shape = c(10, 5))),
  seir_two_layer = list(
    model = "SEIR", period = "exponential",
    groups = data.frame(house = house),
    priors = list(infection_rate = c(10, 10 * 119 / 0.8),
                  infection_rate_house = c(10, 10 * 3 / 1.5),
                  latent_rate = c(10, 5), removal_rate = c(10, 10)))
)

contacts <- function(groups) {
  vapply(groups, function(g) {
    s <- table(g)
    sum(s * (s - 1)) / population
  }, 0)
}

draw_truth <- function(study) {
  g <- function(p) rgamma(1, p[[1]], p[[2]])
  k <- contacts(study$groups)
  pr <- study$priors
  if (identical(study$model, "SEIR")) {
    c(beta = g(pr$infection_rate), beta_house = g(pr$infection_rate_house),
      delta = g(pr$latent_rate), gamma = g(pr$removal_rate))
  } else if (study$period == "exponential") {
    # InvGamma(a, s) on the mean period; R's gamma priors set the rates.
    mean <- 1 / rgamma(1, pr$infectious_mean$parameters[[1]],
                       pr$infectious_mean$parameters[[2]])
    R <- c(g(pr$R0$parameters), g(pr$R0_house$parameters))
    beta <- unname(R / (c(population - 1, k) * mean))
    c(beta = beta[1], beta_house = beta[2], gamma = 1 / mean)
  } else {
    c(beta = g(pr$infection_rate), beta_house = g(pr$infection_rate_house),
      beta_class = g(pr$infection_rate_class),
      theta = g(pr$infectious_scale), shape = g(pr$infectious_shape))
  }
}

simulate_study <- function(study) {
  membership <- sapply(study$groups, function(x) as.integer(factor(x)))
  repeat {
    truth <- draw_truth(study)
    rates <- truth[grep("^beta", names(truth))]
    period <- if (study$period == "exponential") {
      function() rexp(1, truth[["gamma"]])
    } else function() rgamma(1, truth[["shape"]], truth[["theta"]])
    latent <- if ("delta" %in% names(truth)) {
      function() rexp(1, truth[["delta"]])
    } else function() 0
    out <- contagium:::simulate_grouped_outbreak(membership, rates, period,
                                                 latent)
    n <- length(out$removal)
    if (n >= min_cases && n <= max_cases) break
  }
  removals <- rep(NA_real_, population)
  removals[out$individual] <- out$removal
  list(removals = removals, truth = truth, cases = n)
}

with_derived <- function(m, study) {
  k <- c(population - 1, contacts(study$groups))
  mean <- if (study$period == "exponential") 1 / m[, "gamma"] else
    m[, "shape"] / m[, "theta"]
  rates <- m[, grep("^beta", colnames(m)), drop = FALSE]
  cbind(m, R0 = as.vector(rates %*% k) * mean)
}

replicate_once <- function(study, seed) {
  set.seed(seed)
  sim <- simulate_study(study)
  fit <- if (identical(study$model, "SEIR")) {
    seir_mcmc(sim$removals, groups = study$groups, period = study$period,
              latent = latent_exponential(), priors = study$priors,
              chains = 1, iterations = run$iterations,
              burn_in = run$burn_in, thin = run$thin)
  } else {
    sir_mcmc(sim$removals, groups = study$groups, period = study$period,
             priors = study$priors, chains = 1,
             iterations = run$iterations, burn_in = run$burn_in,
             thin = run$thin)
  }
  m <- as.matrix(fit$chains)[, names(sim$truth), drop = FALSE]
  m <- with_derived(m[unique(round(seq(1, nrow(m), length.out = draws))), ,
                      drop = FALSE], study)
  truth <- with_derived(t(sim$truth), study)[1, ]
  ranks <- vapply(colnames(m), function(p) {
    rank <- sum(m[, p] < truth[[p]])
    values <- nrow(m) + 1
    central <- function(level) {
      rank >= values * (1 - level) / 2 && rank < values * (1 + level) / 2
    }
    c(rank = rank, draws = nrow(m), cover50 = central(0.5),
      cover90 = central(0.9))
  }, numeric(4))
  list(ranks = ranks, cases = sim$cases)
}

summarise_study <- function(name, results) {
  ps <- colnames(results[[1]]$ranks)
  do.call(rbind, lapply(ps, function(p) {
    r <- vapply(results, function(x) x$ranks[, p], numeric(4))
    m <- ncol(r)
    bins <- factor(floor(r["rank", ] * 10 / (r["draws", ] + 1)), levels = 0:9)
    test <- suppressWarnings(stats::chisq.test(table(bins)))
    c50 <- mean(r["cover50", ])
    c90 <- mean(r["cover90", ])
    data.frame(study = name, parameter = p, replicates = m,
               cover50 = c50, se50 = sqrt(0.25 / m),
               cover90 = c90, se90 = sqrt(0.09 / m),
               within50 = abs(c50 - 0.5) <= 3 * sqrt(0.25 / m),
               within90 = abs(c90 - 0.9) <= 3 * sqrt(0.09 / m),
               chisq = unname(test$statistic), chisq_p = test$p.value,
               mean_cases = mean(vapply(results, `[[`, 0, "cases")))
  }))
}

plot_study <- function(name, results, file) {
  ps <- colnames(results[[1]]$ranks)
  grDevices::png(file, width = 260 * length(ps), height = 300)
  on.exit(grDevices::dev.off())
  graphics::par(mfrow = c(1, length(ps)), mar = c(4, 4, 3, 1))
  band <- stats::qbinom(c(0.005, 0.5, 0.995), length(results), 0.1)
  for (p in ps) {
    r <- vapply(results, function(x) x$ranks["rank", p], 0)
    breaks <- seq(-0.5, draws + 0.5, length.out = 11)
    counts <- graphics::hist(r, breaks = breaks, plot = FALSE)$counts
    graphics::hist(r, breaks = breaks, ylim = c(0, 1.05 * max(counts, band)),
                   main = paste(name, p), xlab = "rank of the truth",
                   col = "grey80")
    graphics::abline(h = band, lty = c(2, 1, 2), col = "red")
  }
}

out_dir <- file.path("tools", "studies", "groups")
dir.create(out_dir, showWarnings = FALSE)
prefix <- file.path(out_dir, sprintf("calibration_M%d", replicates))
all_results <- list()
tables <- list()
for (s in seq_along(studies)) {
  name <- names(studies)[s]
  started <- proc.time()[["elapsed"]]
  results <- parallel::mclapply(seq_len(replicates), function(i) {
    replicate_once(studies[[s]], 1e5 * s + i + seed_offset)
  }, mc.cores = cores, mc.preschedule = FALSE)
  failed <- vapply(results, inherits, NA, "try-error")
  if (any(failed)) stop(name, ": ", results[[which(failed)[1]]])
  all_results[[name]] <- results
  tables[[name]] <- summarise_study(name, results)
  plot_study(name, results, paste0(prefix, "_", name, ".png"))
  cat(sprintf("%s: %.0f s\n", name, proc.time()[["elapsed"]] - started))
  print(tables[[name]], digits = 3)
}
table <- do.call(rbind, tables)
rownames(table) <- NULL
utils::write.csv(table, paste0(prefix, ".csv"), row.names = FALSE)
saveRDS(all_results, paste0(prefix, "_ranks.rds"))
writeLines(c(
  paste("#", "Calibration of the layered SIR model"), "", stamp_line(), "",
  sprintf(paste("M = %d replicates per study, %d thinned draws per fit",
                "(%d sweeps, burn-in %d, thin %d); population %d in 30",
                "households of 4 (three_layer: and 4 classes of 30);",
                "outbreaks of %d to %d cases."),
          replicates, draws, run$iterations, run$burn_in, run$thin,
          population, min_cases, max_cases), "",
  "| study | parameter | 50% cover (SE) | 90% cover (SE) | within 3 SE | chi-square (9 df) | p | mean cases |",
  "| --- | --- | --- | --- | --- | --- | --- | --- |",
  sprintf("| %s | %s | %.3f (%.3f) | %.3f (%.3f) | %s | %.1f | %.3f | %.1f |",
          table$study, table$parameter, table$cover50, table$se50,
          table$cover90, table$se90,
          ifelse(table$within50 & table$within90, "yes", "no"),
          table$chisq, table$chisq_p, table$mean_cases)),
  paste0(prefix, ".md"))
record_outputs(c(paste0(prefix, c(".csv", ".md", "_ranks.rds")),
                 paste0(prefix, "_", names(studies), ".png")))
