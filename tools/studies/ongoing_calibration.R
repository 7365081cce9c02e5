# Simulation-based calibration of fits of outbreaks observed until a given
# time (sir_mcmc(observed_until = )), and of their forecasts; run by hand:
#
#   Rscript tools/studies/ongoing_calibration.R [replicates] [workers] [periods] [cut] [thin] [seed offset]
#   e.g. Rscript tools/studies/ongoing_calibration.R 200 3 exponential,gamma
#        Rscript tools/studies/ongoing_calibration.R 200 3 exponential,gamma 45 100
#
# Each replicate draws the parameters from the fit's priors, simulates an
# outbreak and cuts it at its `cut`-th removal (outbreaks with fewer
# removals are drawn again: whether the cut is reached is seen by then, so
# the posterior conditions on it too; a cut chosen from the eventual size
# would not be). With 100 susceptibles and these priors the outbreaks that
# reach the cut end at a median of about twice as many cases (the table
# gives the median share removed at the cut). The removals up to the cut
# are fitted with `observed_until` at the cut, with the same priors; the
# rank of each true parameter, of R0 and of the true number of unremoved
# cases among `draws` thinned posterior draws (ties, as of counts, broken
# at random) is recorded, and the 50% and 90% central intervals are read
# from it: rank 25 to 74 and 5 to 94 of the 100 places 0 .. 99, which
# cover exactly half and 90% of the time when the fits are calibrated (the
# 5% and 95% quantiles of 99 draws would cover about 88%). The forecast
# from the same fit (one simulation per kept draw) is checked the same way
# against what the simulation did next: the removals in the next 7 and 14
# days and the final size.
#
# Outputs, in tools/studies/ongoing/: calibration_M<replicates>.csv and
# .md (coverage with Monte Carlo standard errors, a chi-square test of
# rank uniformity over 10 bins), ranks_M<replicates>.rds (the raw ranks),
# ranks_M<replicates>.png (rank histograms); with a cut or thin other than
# the defaults (30 and 50) the names end in _cut<cut>_thin<thin>, and with
# a seed offset (replicate i of family k uses the seed 1e5 k + i + offset)
# in _seed<offset>.

suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))

args <- commandArgs(TRUE)
replicates <- if (length(args) >= 1) as.integer(args[1]) else 200L
workers <- if (length(args) >= 2) as.integer(args[2]) else 3L
periods <- if (length(args) >= 3) strsplit(args[3], ",")[[1]] else
  c("exponential", "gamma")

susceptibles <- 100
cut <- if (length(args) >= 4) as.integer(args[4]) else 30L
thin <- if (length(args) >= 5) as.integer(args[5]) else 50L
seed_offset <- if (length(args) >= 6) as.integer(args[6]) else 0L
draws <- 99
beta_prior <- c(10, 10 * susceptibles / 1.8)
studies <- list(
  exponential = list(priors = list(infection_rate = beta_prior,
                                   removal_rate = c(10, 10))),
  gamma = list(priors = list(infection_rate = beta_prior,
                             infectious_scale = c(20, 10),
                             infectious_shape = c(10, 5))))
run <- list(iterations = 1000 + thin * draws, burn_in = 1000, thin = thin)
suffix <- paste0("", if (cut != 30L || thin != 50L)
  sprintf("_cut%d_thin%d", cut, thin),
  if (seed_offset != 0L) sprintf("_seed%d", seed_offset))

mean_period <- function(period, rate, shape) {
  switch(period, exponential = 1 / rate, gamma = shape / rate)
}

replicate_once <- function(period, i) {
  set.seed(1e5 * match(period, names(studies)) + i + seed_offset)
  priors <- studies[[period]]$priors
  rate_prior <- priors[[if (period == "exponential") "removal_rate" else
    "infectious_scale"]]
  repeat {
    beta <- rgamma(1, priors$infection_rate[1], priors$infection_rate[2])
    rate <- rgamma(1, rate_prior[1], rate_prior[2])
    shape <- if (period == "exponential") 1 else
      rgamma(1, priors$infectious_shape[1], priors$infectious_shape[2])
    epi <- simulate_sir(susceptibles, beta, period, rate = rate,
                        shape = shape)
    if (length(epi$removal_times) >= cut) break
  }
  removal <- epi$removal_times
  infection <- epi$infection_times
  until <- sort(removal)[cut]
  seen <- removal[removal <= until]
  truth <- c(beta = beta, rate = rate, shape = shape,
             R0 = beta * susceptibles * mean_period(period, rate, shape),
             unremoved = sum(infection < until & removal > until))
  fit <- suppressWarnings(sir_mcmc(
    seen, susceptibles, period = period, priors = priors,
    observed_until = until, iterations = run$iterations,
    burn_in = run$burn_in, thin = run$thin, chains = 1))
  m <- as.matrix(fit$chains)
  shape_draws <- if ("shape" %in% colnames(m)) m[, "shape"] else 1
  rate_draws <- m[, 2]
  full <- cbind(beta = m[, "beta"], rate = rate_draws, shape = shape_draws,
                R0 = m[, "beta"] * susceptibles *
                  mean_period(period, rate_draws, shape_draws),
                unremoved = m[, "unremoved"])
  names_kept <- c("beta", "rate", if (period != "exponential") "shape",
                  "R0", "unremoved")
  ahead <- forecast(fit, horizon = 14)
  after <- removal[removal > until]
  forecast_truth <- c(next_7 = sum(after <= until + 7),
                      next_14 = sum(after <= until + 14),
                      final_size = length(removal))
  forecast_draws <- cbind(next_7 = rowSums(ahead$counts[, 1:7, drop = FALSE]),
                          next_14 = rowSums(ahead$counts),
                          final_size = ahead$draws$final_size)
  values <- cbind(full[, names_kept, drop = FALSE], forecast_draws)
  truths <- c(truth[names_kept], forecast_truth)
  stopifnot(nrow(values) == draws)
  # Ties (counts) are broken at random, so that the ranks of a discrete
  # quantity are uniform too.
  rank_of <- function(x, value) {
    sum(x < value) + sample.int(sum(x == value) + 1L, 1L) - 1L
  }
  ranks <- vapply(colnames(values), function(p) {
    rank_of(values[, p], truths[[p]])
  }, 0)
  coverage <- cbind(ranks >= 25 & ranks <= 74, ranks >= 5 & ranks <= 94)
  rownames(coverage) <- colnames(values)
  quantities <- colnames(values)
  list(period = period, replicate = i, ranks = ranks,
       coverage = coverage, quantities = quantities,
       share_removed = cut / length(removal),
       ess_unremoved = summary(fit)["unremoved", "ess_bulk"])
}

cluster <- parallel::makeCluster(workers)
on.exit(parallel::stopCluster(cluster))
parallel::clusterExport(cluster, c("studies", "susceptibles", "cut", "draws",
                                   "run", "mean_period", "seed_offset"))
parallel::clusterEvalQ(cluster, suppressPackageStartupMessages(
  library(contagium)))
jobs <- expand.grid(i = seq_len(replicates), period = periods,
                    stringsAsFactors = FALSE)
results <- parallel::clusterMap(cluster, replicate_once, jobs$period,
                                jobs$i, SIMPLIFY = FALSE)

rows <- list()
for (period in periods) {
  mine <- Filter(function(r) r$period == period, results)
  quantities <- mine[[1]]$quantities
  for (q in quantities) {
    covered <- vapply(mine, function(r) r$coverage[q, ], c(0, 0))
    se <- function(p) sqrt(p * (1 - p) / length(mine))
    p50 <- mean(covered[1, ])
    p90 <- mean(covered[2, ])
    chi <- if (q %in% names(mine[[1]]$ranks)) {
      ranks <- vapply(mine, function(r) r$ranks[[q]], 0)
      bins <- tabulate(floor(ranks / (draws + 1) * 10) + 1, 10)
      stats::chisq.test(bins)$p.value
    } else NA
    rows[[length(rows) + 1]] <- data.frame(
      period = period, quantity = q, replicates = length(mine),
      cover50 = p50, se50 = se(p50), within50 = abs(p50 - 0.5) <= 3 * se(0.5),
      cover90 = p90, se90 = se(p90), within90 = abs(p90 - 0.9) <= 3 * se(0.9),
      rank_chisq_p = chi)
  }
}
table <- do.call(rbind, rows)
shares <- vapply(periods, function(period) {
  stats::median(vapply(Filter(function(r) r$period == period, results),
                       `[[`, 0, "share_removed"))
}, 0)
ess <- vapply(periods, function(period) {
  stats::median(vapply(Filter(function(r) r$period == period, results),
                       `[[`, 0, "ess_unremoved"))
}, 0)

out <- file.path("tools", "studies", "ongoing")
dir.create(out, showWarnings = FALSE, recursive = TRUE)
base <- file.path(out, sprintf("calibration_M%d%s", replicates, suffix))
utils::write.csv(table, paste0(base, ".csv"), row.names = FALSE)
rds_path <- file.path(out, sprintf("ranks_M%d%s.rds", replicates, suffix))
saveRDS(results, rds_path)
fmt <- function(x) formatC(x, digits = 3, format = "f")
md <- c(stamp_line(), "",
        sprintf(paste0("%d replicates per period family; %d susceptibles; ",
                       "cut at removal %d; %d thinned draws per fit ",
                       "(%d sweeps, burn-in %d, thin %d)."), replicates,
                susceptibles, cut, draws, run$iterations, run$burn_in,
                run$thin),
        sprintf("Median share of the eventual cases removed at the cut: %s.",
                paste(sprintf("%s %s", periods, fmt(shares)),
                      collapse = ", ")),
        sprintf("Median bulk ESS of `unremoved` per fit: %s.",
                paste(sprintf("%s %.0f", periods, ess), collapse = ", ")),
        "",
        "| period | quantity | 50% coverage (SE) | 90% coverage (SE) | within 3 SE | rank chi-square p |",
        "|---|---|---|---|---|---|")
for (k in seq_len(nrow(table))) {
  r <- table[k, ]
  md <- c(md, sprintf("| %s | %s | %s (%s) | %s (%s) | %s | %s |", r$period,
                      r$quantity, fmt(r$cover50), fmt(r$se50),
                      fmt(r$cover90), fmt(r$se90),
                      if (r$within50 && r$within90) "yes" else "no",
                      if (is.na(r$rank_chisq_p)) "" else fmt(r$rank_chisq_p)))
}
writeLines(md, paste0(base, ".md"))
png_path <- file.path(out, sprintf("ranks_M%d%s.png", replicates, suffix))
grDevices::png(png_path, width = 1000, height = 300 * length(periods))
quantity_count <- max(vapply(results, function(r) length(r$ranks), 0L))
graphics::par(mfrow = c(length(periods), quantity_count))
for (period in periods) {
  mine <- Filter(function(r) r$period == period, results)
  for (q in names(mine[[1]]$ranks)) {
    ranks <- vapply(mine, function(r) r$ranks[[q]], 0)
    graphics::hist(ranks, breaks = seq(0, draws + 1, length.out = 11),
                   main = paste(period, q), xlab = "rank")
  }
}
grDevices::dev.off()
record_outputs(c(paste0(base, c(".csv", ".md")), png_path,
                 rds_path))
print(table)
