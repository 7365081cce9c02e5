# Simulation-based calibration of the samplers, run by hand (not by CI):
#
#   Rscript tools/studies/calibrate.R [engine] [replicates] [cores] [seed offset] [periods] [models] [latents] [moves]
#   e.g. Rscript tools/studies/calibrate.R labelled 200 5
#        Rscript tools/studies/calibrate.R ordered 200 4 0 exponential,gamma,weibull SEIR
#        Rscript tools/studies/calibrate.R labelled 200 3 0 exponential,gamma,weibull SEIR all infectors
#
# Every study below draws its parameters from the fit's own priors,
# simulates an outbreak, and redraws the parameters when the outbreak has
# fewer than `min_cases` or more than `max_cases` cases (conditioning on
# the data this way keeps the ranks uniform: the posterior also conditions
# on them). The outbreak is fitted with the same priors; the rank of each
# true parameter among `draws` thinned posterior draws and whether the 50%
# and 90% central intervals cover it are recorded. Results go to
# tools/studies/calibration/, named <engine>_M<replicates>: .csv (one row per study
# and parameter: coverage with its Monte Carlo standard error, a
# chi-square test of rank uniformity over 10 bins), .md (the same table for
# reading), _<model>_<period>.png (rank histograms) and _ranks.rds (the raw
# ranks).
#
# SEIR studies name their latent model (`latent`: "estimated" exponential,
# "known_mean" exponential, "fixed" length, gamma "gamma" with shape and
# rate estimated) and carry their own seeds and parameter lists. To add a
# model, add rows to `studies` and entries to `simulators`, `fitters` and
# `truths` for it.

suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))

args <- commandArgs(TRUE)
engines <- if (length(args) >= 1) args[1] else "labelled"
replicates <- if (length(args) >= 2) as.integer(args[2]) else 200L
cores <- if (length(args) >= 3) as.integer(args[3]) else 4L
# Replicate i of a family uses the seed 1e5 * family + i + seed_offset.
seed_offset <- if (length(args) >= 4) as.integer(args[4]) else 0L
# Optionally only some period families, e.g. "gamma,weibull".
periods <- if (length(args) >= 5) strsplit(args[5], ",")[[1]] else
  c("exponential", "gamma", "weibull")
# Optionally only some models, e.g. "SEIR".
models <- if (length(args) >= 6) strsplit(args[6], ",")[[1]] else
  c("SIR", "SEIR")
# Optionally only some SEIR latent models, e.g. "estimated,estimated_weak";
# the tables are then named after them (<engine>_M<replicates>_SEIR_<latents>).
latents <- if (length(args) >= 7 && args[7] != "all") {
  strsplit(args[7], ",")[[1]]
}
# "infectors" runs the labelled moves of the times with each case's
# infector drawn beside them at every outbreak size (by default they are
# used from 3000 cases, far above these outbreaks); the outputs' names end
# in _infectors.
moves <- if (length(args) >= 8) args[8] else "default"
if (!moves %in% c("default", "infectors")) {
  stop("moves must be 'default' or 'infectors', not '", moves, "'")
}
if (moves == "infectors") options(contagium.infector_moves = TRUE)
moves_tag <- if (moves == "infectors") "_infectors"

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

# The SEIR grid: latent models by infectious families, with a latent period
# of mean about 1 beside an infectious period of mean about 1. beta's
# prior mean gives R0 near 1.5. Labelled runs keep 99 draws thinned from
# about the engine's default run; ordered runs use 100000 iterations.
seir_beta_prior <- c(10, 10 * susceptibles / 1.5)
seir_latent_mean <- 1
seir_period_priors <- list(
  exponential = list(removal_rate = c(10, 10)),
  gamma = list(infectious_scale = c(10, 5), infectious_shape = c(10, 5)),
  weibull = list(infectious_scale = c(10, 10), infectious_shape = c(10, 5)))
seir_latent_priors <- list(
  estimated = list(latent_rate = c(10, 10)),
  # Weak priors on both rates, which leave the posterior its long ridge
  # between latent and infectious time.
  estimated_weak = list(latent_rate = c(2, 2)),
  known_mean = list(), fixed = list(),
  gamma = list(latent_rate = c(10, 5), latent_shape = c(10, 5)))
seir_study <- function(engine, latent, period, seed) {
  period_priors <- seir_period_priors[[period]]
  if (latent == "estimated_weak") period_priors$removal_rate <- c(2, 2)
  list(engine = engine, model = "SEIR", latent = latent, period = period,
       label = paste0("SEIR_", latent, "_", period), seed = seed,
       priors = c(list(infection_rate = seir_beta_prior),
                  period_priors, seir_latent_priors[[latent]]),
       run = if (engine == "labelled") {
         list(iterations = 1000 + 100 * draws, burn_in = 1000, thin = 100)
       } else {
         list(iterations = 100000, burn_in = 10000, thin = 10)
       })
}
seir_grid <- list(
  list("estimated", "exponential", c("labelled", "ordered")),
  list("fixed", "exponential", c("labelled", "ordered")),
  list("known_mean", "exponential", c("labelled", "ordered")),
  list("fixed", "gamma", c("labelled", "ordered")),
  list("fixed", "weibull", c("labelled", "ordered")),
  list("known_mean", "weibull", "labelled"),
  list("gamma", "exponential", "labelled"),
  list("estimated", "gamma", "labelled"),
  list("estimated_weak", "exponential", "labelled"))
for (k in seq_along(seir_grid)) {
  for (engine in seir_grid[[k]][[3]]) {
    studies[[length(studies) + 1]] <- seir_study(
      engine, seir_grid[[k]][[1]], seir_grid[[k]][[2]], seed = 1e6 * k)
  }
}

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

simulators$SEIR <- function(study) {
  draw <- function(prior) rgamma(1, prior[1], prior[2])
  repeat {
    beta <- draw(study$priors$infection_rate)
    rate <- draw(rate_prior(study))
    shape <- if (study$period == "exponential") 1 else
      draw(study$priors$infectious_shape)
    truth <- c(beta = beta, rate = rate, shape = shape)
    latent <- switch(study$latent,
      estimated = , estimated_weak = {
        truth["latent_rate"] <- draw(study$priors$latent_rate)
        latent_exponential(mean = 1 / truth[["latent_rate"]])
      },
      known_mean = latent_exponential(mean = seir_latent_mean),
      fixed = latent_fixed(seir_latent_mean),
      gamma = {
        truth["latent_shape"] <- draw(study$priors$latent_shape)
        truth["latent_rate"] <- draw(study$priors$latent_rate)
        latent_gamma(truth[["latent_shape"]], truth[["latent_rate"]])
      })
    epi <- simulate_seir(susceptibles, beta, latent, study$period,
                         rate = rate, shape = shape)
    n <- length(epi$removal_times)
    if (n >= min_cases && n <= max_cases) {
      return(list(data = epi, truth = truth))
    }
  }
}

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

fitters$SEIR <- function(study, data) {
  latent <- switch(study$latent,
                   estimated = , estimated_weak = latent_exponential(),
                   known_mean = latent_exponential(mean = seir_latent_mean),
                   fixed = latent_fixed(seir_latent_mean),
                   gamma = latent_gamma())
  fit <- seir_mcmc(data$removal_times, susceptibles, latent = latent,
                   period = study$period, engine = study$engine,
                   priors = study$priors, iterations = study$run$iterations,
                   burn_in = study$run$burn_in, thin = study$run$thin)
  m <- as.matrix(fit$chains)
  keep <- unique(round(seq(1, nrow(m), length.out = draws)))
  m <- m[keep, , drop = FALSE]
  rate <- m[, if (study$period == "exponential") "gamma" else "theta"]
  shape <- if ("shape" %in% colnames(m)) m[, "shape"] else 1
  out <- cbind(beta = m[, "beta"], rate = rate, shape = shape,
               R0 = m[, "beta"] * susceptibles *
                 mean_period(study$period, rate, shape))
  if ("delta" %in% colnames(m)) out <- cbind(out, latent_rate = m[, "delta"])
  if ("latent_shape" %in% colnames(m)) {
    out <- cbind(out, latent_shape = m[, "latent_shape"])
  }
  out
}

truths <- list(SIR = function(study, truth) {
  c(truth, R0 = truth[["beta"]] * susceptibles *
      mean_period(study$period, truth[["rate"]], truth[["shape"]]))
})

truths$SEIR <- truths$SIR

parameters_of <- function(study) {
  c(if (study$period == "exponential") c("beta", "rate", "R0") else
      c("beta", "rate", "shape", "R0"),
    if (!is.null(study$latent) &&
        study$latent %in% c("estimated", "estimated_weak")) "latent_rate",
    if (identical(study$latent, "gamma")) c("latent_rate", "latent_shape"))
}

one_replicate <- function(study, i) {
  base <- if (is.null(study$seed)) {
    1e5 * match(study$period, c("exponential", "gamma", "weibull"))
  } else {
    study$seed
  }
  set.seed(base + i + seed_offset)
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
               latent = if (is.null(study$latent)) "none" else study$latent,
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

# A study's name in file names ("SIR_gamma", "SEIR_fixed_weibull") and
# its key among the saved ranks.
study_label <- function(study) {
  if (is.null(study$label)) paste0(study$model, "_", study$period) else
    study$label
}
study_key <- function(study) paste(study$engine, study_label(study), sep = "_")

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
                   main = sprintf("%s %s: %s", study$engine,
                                  study_label(study), p),
                   xlab = "rank of the truth", col = "grey80")
    graphics::abline(h = band, lty = c(2, 1, 2), col = "red")
  }
}

out_dir <- file.path("tools", "studies", "calibration")
# Rscript tools/studies/calibrate.R plots: redraw every histogram from saved ranks.
if (identical(engines, "plots")) {
  for (file in list.files(out_dir, "_ranks[.]rds$", full.names = TRUE)) {
    saved <- readRDS(file)
    # An SEIR-only run writes its tables with the suffix _SEIR; its
    # histograms are named like every other study's.
    prefix <- sub("(_SEIR)?_ranks[.]rds$", "", file)
    for (key in names(saved)) {
      study <- Filter(function(s) study_key(s) == key, studies)[[1]]
      figure <- paste0(prefix, "_", study_label(study), ".png")
      plot_study(study, saved[[key]], figure)
      record_outputs(figure)
    }
  }
  quit(save = "no")
}
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)
for (engine in strsplit(engines, ",")[[1]]) {
  chosen <- Filter(function(s) s$engine == engine && s$period %in% periods &&
                     s$model %in% models &&
                     (is.null(latents) || is.null(s$latent) ||
                        s$latent %in% latents), studies)
  tables <- list()
  ranks <- list()
  for (study in chosen) {
    started <- Sys.time()
    results <- parallel::mclapply(seq_len(replicates), function(i)
      one_replicate(study, i), mc.cores = cores)
    failed <- vapply(results, inherits, FALSE, "try-error")
    # A labelled run must not fail; an ordered SEIR sampler may stop with
    # an error (its direct draws), which the table counts.
    if (any(failed) && (engine == "labelled" || study$model == "SIR")) {
      stop("replicate failed: ", results[[which(failed)[1]]])
    }
    results <- results[!failed]
    key <- study_key(study)
    name <- paste0(study$engine, "_M", replicates,
                   if (seed_offset) paste0("_s", seed_offset), moves_tag,
                   "_", study_label(study))
    ranks[[key]] <- results
    table <- summarise_study(study, results)
    table$failed <- sum(failed)
    table$mean_cases <- mean(vapply(results, `[[`, 0, "cases"))
    table$minutes <- as.numeric(difftime(Sys.time(), started,
                                         units = "mins"))
    tables[[key]] <- table
    figure <- file.path(out_dir, paste0(name, ".png"))
    plot_study(study, results, figure)
    record_outputs(figure)
    print(table, digits = 3)
    flush.console()
  }
  table <- do.call(rbind, tables)
  rownames(table) <- NULL
  prefix <- file.path(out_dir, paste0(engine, "_M", replicates,
                                      if (seed_offset) paste0("_s", seed_offset),
                                      if (identical(models, "SEIR")) "_SEIR",
                                      if (!is.null(latents))
                                        paste0("_", paste(latents, collapse = "_")),
                                      moves_tag))
  utils::write.csv(table, paste0(prefix, ".csv"), row.names = FALSE)
  saveRDS(ranks, paste0(prefix, "_ranks.rds"))
  md <- c(sprintf("# Calibration of the %s engine", engine), "",
          stamp_line(), "",
          sprintf("%d replicates per family, %d susceptibles, outbreaks of %d-%d cases, %d thinned draws per fit.",
                  replicates, susceptibles, min_cases, max_cases, draws), "",
          "| model | latent | period | parameter | 50% cover (SE) | 90% cover (SE) | within 3 SE | chi-square (9 df) | p |",
          "|---|---|---|---|---|---|---|---|---|",
          sprintf("| %s | %s | %s | %s | %.3f (%.3f) | %.3f (%.3f) | %s | %.1f | %.3g |",
                  table$model, table$latent, table$period, table$parameter,
                  table$cover50,
                  table$se50, table$cover90, table$se90,
                  ifelse(table$within50 & table$within90, "yes", "NO"),
                  table$chisq, table$chisq_p))
  writeLines(md, paste0(prefix, ".md"))
  record_outputs(paste0(prefix, c(".csv", "_ranks.rds", ".md")))
}
