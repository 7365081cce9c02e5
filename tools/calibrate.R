# Simulation-based calibration of the samplers, run by hand (not by CI):
#
#   Rscript tools/calibrate.R [engine] [replicates] [cores] [seed offset] [periods]
#   e.g. Rscript tools/calibrate.R labelled 200 5
#
# Every study below draws its parameters from the fit's own priors,
# simulates an outbreak, and redraws the parameters when the outbreak has
# fewer than `min_cases` or more than `max_cases` cases (conditioning on
# the data this way keeps the ranks uniform: the posterior also conditions
# on them). The outbreak is fitted with the same priors; the rank of each
# true parameter among `draws` thinned posterior draws and whether the 50%
# and 90% central intervals cover it are recorded. Results go to
# tools/calibration/, named <engine>_M<replicates>: .csv (one row per study
# and parameter: coverage with its Monte Carlo standard error, a
# chi-square test of rank uniformity over 10 bins), .md (the same table for
# reading), _<model>_<period>.png (rank histograms) and _ranks.rds (the raw
# ranks).
#
# To add a model (SEIR), add rows to `studies` and entries to `simulators`,
# `fitters` and `truths` for it.

suppressPackageStartupMessages(library(contagium))

args <- commandArgs(TRUE)
engines <- if (length(args) >= 1) args[1] else "labelled"
replicates <- if (length(args) >= 2) as.integer(args[2]) else 200L
cores <- if (length(args) >= 3) as.integer(args[3]) else 4L
# Replicate i of a family uses the seed 1e5 * family + i + seed_offset.
seed_offset <- if (length(args) >= 4) as.integer(args[4]) else 0L
# Optionally only some period families, e.g. "gamma,weibull".
periods <- if (length(args) >= 5) strsplit(args[5], ",")[[1]] else
  c("exponential", "gamma", "weibull")

susceptibles <- 100
min_cases <- 10
max_cases <- 80
draws <- 99  # thinned posterior draws per fit: ranks 0..99

# Priors as c(shape, rate); beta's mean gives R0 near 1.8 for a mean
# period near 1 with 100 susceptibles.
beta_prior <- c(10, 10 * susceptibles / 1.8)
studies <- list(
  list(engine = "labelled", model = "SIR", period = "exponential",
       priors = list(infection_rate = beta_prior, removal_rate = c(10, 10)),
       run = list(iterations = 1000 + 20 * draws, burn_in = 1000, thin = 20)),
  list(engine = "labelled", model = "SIR", period = "gamma",
       priors = list(infection_rate = beta_prior,
                     infectious_scale = c(20, 10),
                     infectious_shape = c(10, 5)),
       run = list(iterations = 1000 + 20 * draws, burn_in = 1000, thin = 20)),
  list(engine = "labelled", model = "SIR", period = "weibull",
       priors = list(infection_rate = beta_prior,
                     infectious_scale = c(10, 10),
                     infectious_shape = c(10, 5)),
       run = list(iterations = 1000 + 20 * draws, burn_in = 1000, thin = 20)),
  # The ordered samplers with their default run (100000 iterations); the
  # kept draws are thinned to `draws`.
  list(engine = "ordered", model = "SIR", period = "exponential",
       priors = list(infection_rate = beta_prior, removal_rate = c(10, 10)),
       run = list(iterations = 100000, burn_in = 10000, thin = 10)),
  list(engine = "ordered", model = "SIR", period = "gamma",
       priors = list(infection_rate = beta_prior,
                     infectious_scale = c(20, 10),
                     infectious_shape = c(10, 5)),
       run = list(iterations = 100000, burn_in = 10000, thin = 10)),
  list(engine = "ordered", model = "SIR", period = "weibull",
       priors = list(infection_rate = beta_prior,
                     infectious_scale = c(10, 10),
                     infectious_shape = c(10, 5)),
       run = list(iterations = 100000, burn_in = 10000, thin = 10))
)

rate_prior <- function(study) {
  study$priors[[if (study$period == "exponential") "removal_rate" else
    "infectious_scale"]]
}

mean_period <- function(period, rate, shape) {
  switch(period, exponential = 1 / rate, gamma = shape / rate,
         weibull = gamma(1 + 1 / shape) * rate^(-1 / shape))
}

# Parameters from the priors, redrawn until the outbreak size is in range.
simulators <- list(SIR = function(study) {
  repeat {
    beta <- rgamma(1, study$priors$infection_rate[1],
                   study$priors$infection_rate[2])
    rate <- rgamma(1, rate_prior(study)[1], rate_prior(study)[2])
    shape <- if (study$period == "exponential") 1 else
      rgamma(1, study$priors$infectious_shape[1],
             study$priors$infectious_shape[2])
    epi <- simulate_sir(susceptibles, beta, study$period, rate = rate,
                        shape = shape)
    n <- length(epi$removal_times)
    if (n >= min_cases && n <= max_cases) {
      return(list(data = epi, truth = c(beta = beta, rate = rate,
                                        shape = shape)))
    }
  }
})

fitters <- list(SIR = function(study, data) {
  fit <- sir_mcmc(data$removal_times, susceptibles, period = study$period,
                  engine = study$engine, priors = study$priors,
                  iterations = study$run$iterations,
                  burn_in = study$run$burn_in, thin = study$run$thin)
  m <- as.matrix(fit$chains)
  keep <- unique(round(seq(1, nrow(m), length.out = draws)))
  m <- m[keep, , drop = FALSE]
  shape <- if ("shape" %in% colnames(m)) m[, "shape"] else 1
  cbind(beta = m[, "beta"], rate = m[, 2], shape = shape,
        R0 = m[, "beta"] * susceptibles *
          mean_period(study$period, m[, 2], shape))
})

truths <- list(SIR = function(study, truth) {
  c(truth, R0 = truth[["beta"]] * susceptibles *
      mean_period(study$period, truth[["rate"]], truth[["shape"]]))
})

parameters_of <- function(study) {
  if (study$period == "exponential") c("beta", "rate", "R0") else
    c("beta", "rate", "shape", "R0")
}

one_replicate <- function(study, i) {
  set.seed(1e5 * match(study$period, c("exponential", "gamma", "weibull")) +
             i + seed_offset)
  sim <- simulators[[study$model]](study)
  posterior <- fitters[[study$model]](study, sim$data)
  truth <- truths[[study$model]](study, sim$truth)
  # With L draws the rank takes L + 1 values, uniformly when calibrated;
  # the central p interval holds the truth when its rank is among the
  # central p (L + 1) values (interpolated sample quantiles would make the
  # nominal coverage slightly smaller, 0.89 instead of 0.9 for L = 99).
  out <- vapply(parameters_of(study), function(p) {
    x <- posterior[, p]
    rank <- sum(x < truth[[p]])
    values <- length(x) + 1
    central <- function(level) {
      rank >= values * (1 - level) / 2 && rank < values * (1 + level) / 2
    }
    c(rank = rank, draws = length(x), cover50 = central(0.5),
      cover90 = central(0.9))
  }, numeric(4))
  list(ranks = out, cases = length(sim$data$removal_times))
}

summarise_study <- function(study, results) {
  rows <- lapply(parameters_of(study), function(p) {
    r <- vapply(results, function(x) x$ranks[, p], numeric(4))
    m <- ncol(r)
    # Ten bins of equally many rank values, by integer arithmetic (ranks at
    # multiples of 10 must not fall across floating-point bin edges).
    bins <- factor(floor(r["rank", ] * 10 / (r["draws", ] + 1)),
                   levels = 0:9)
    counts <- table(bins)
    c50 <- mean(r["cover50", ])
    c90 <- mean(r["cover90", ])
    data.frame(engine = study$engine, model = study$model,
               period = study$period, parameter = p, replicates = m,
               cover50 = c50, se50 = sqrt(0.25 / m),
               cover90 = c90, se90 = sqrt(0.09 / m),
               within50 = abs(c50 - 0.5) <= 3 * sqrt(0.25 / m),
               within90 = abs(c90 - 0.9) <= 3 * sqrt(0.09 / m),
               chisq = unname(stats::chisq.test(counts)$statistic),
               chisq_p = stats::chisq.test(counts)$p.value)
  })
  do.call(rbind, rows)
}

plot_study <- function(study, results, file) {
  ps <- parameters_of(study)
  grDevices::png(file, width = 300 * length(ps), height = 320)
  on.exit(grDevices::dev.off())
  graphics::par(mfrow = c(1, length(ps)), mar = c(4, 4, 3, 1))
  for (p in ps) {
    r <- vapply(results, function(x) x$ranks["rank", p], 0)
    m <- length(r)
    # Ten bins of ten rank values each (ranks run from 0 to draws).
    breaks <- seq(-0.5, draws + 0.5, length.out = 11)
    counts <- graphics::hist(r, breaks = breaks, plot = FALSE)$counts
    # The band each bin of a uniform histogram stays in 99% of the time.
    band <- stats::qbinom(c(0.005, 0.5, 0.995), m, 0.1)
    graphics::hist(r, breaks = breaks, ylim = c(0, 1.05 * max(counts, band)),
                   main = sprintf("%s %s: %s", study$engine, study$period, p),
                   xlab = "rank of the truth", col = "grey80")
    graphics::abline(h = band, lty = c(2, 1, 2), col = "red")
  }
}

out_dir <- file.path("tools", "calibration")
# Rscript tools/calibrate.R plots: redraw every histogram from saved ranks.
if (identical(engines, "plots")) {
  for (file in list.files(out_dir, "_ranks[.]rds$", full.names = TRUE)) {
    saved <- readRDS(file)
    prefix <- sub("_ranks[.]rds$", "", file)
    for (key in names(saved)) {
      parts <- strsplit(key, "_")[[1]]
      study <- Filter(function(s) s$engine == parts[1] &&
                        s$model == parts[2] && s$period == parts[3],
                      studies)[[1]]
      plot_study(study, saved[[key]],
                 paste0(prefix, "_", parts[2], "_", parts[3], ".png"))
    }
  }
  quit(save = "no")
}
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)
for (engine in strsplit(engines, ",")[[1]]) {
  chosen <- Filter(function(s) s$engine == engine && s$period %in% periods,
                   studies)
  tables <- list()
  ranks <- list()
  for (study in chosen) {
    started <- Sys.time()
    results <- parallel::mclapply(seq_len(replicates), function(i)
      one_replicate(study, i), mc.cores = cores)
    failed <- vapply(results, inherits, FALSE, "try-error")
    if (any(failed)) stop("replicate failed: ", results[[which(failed)[1]]])
    key <- paste(study$engine, study$model, study$period, sep = "_")
    name <- paste0(study$engine, "_M", replicates,
                   if (seed_offset) paste0("_s", seed_offset), "_",
                   study$model, "_", study$period)
    ranks[[key]] <- results
    table <- summarise_study(study, results)
    table$mean_cases <- mean(vapply(results, `[[`, 0, "cases"))
    table$minutes <- as.numeric(difftime(Sys.time(), started,
                                         units = "mins"))
    tables[[key]] <- table
    plot_study(study, results, file.path(out_dir, paste0(name, ".png")))
    print(table, digits = 3)
    flush.console()
  }
  table <- do.call(rbind, tables)
  rownames(table) <- NULL
  prefix <- file.path(out_dir, paste0(engine, "_M", replicates,
                                      if (seed_offset) paste0("_s", seed_offset)))
  utils::write.csv(table, paste0(prefix, ".csv"), row.names = FALSE)
  saveRDS(ranks, paste0(prefix, "_ranks.rds"))
  md <- c(sprintf("# Calibration of the %s engine", engine), "",
          sprintf("%d replicates per family, %d susceptibles, outbreaks of %d-%d cases, %d thinned draws per fit.",
                  replicates, susceptibles, min_cases, max_cases, draws), "",
          "| model | period | parameter | 50% cover (SE) | 90% cover (SE) | within 3 SE | chi-square (9 df) | p |",
          "|---|---|---|---|---|---|---|---|",
          sprintf("| %s | %s | %s | %.3f (%.3f) | %.3f (%.3f) | %s | %.1f | %.3g |",
                  table$model, table$period, table$parameter, table$cover50,
                  table$se50, table$cover90, table$se90,
                  ifelse(table$within50 & table$within90, "yes", "NO"),
                  table$chisq, table$chisq_p))
  writeLines(md, paste0(prefix, ".md"))
}
