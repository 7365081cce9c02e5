# Simulation-based calibration of seir_mcmc() over latent x infectious
# period families. For each configuration: M epidemics simulated by
# simulate_seir() from parameters drawn from the fit's own priors
# (outbreaks outside 10-80 cases are redrawn with new parameters), each
# fitted with the same priors; the rank of each true parameter among 100
# evenly thinned posterior draws, and whether the central 50% and 90%
# intervals cover it. Writes one rank-histogram PNG per configuration and a
# table (coverage with its Monte Carlo standard error, chi-square test of
# uniform ranks over 10 bins) to tools/calibration/.
#
# Run by hand from the package root, after installing the package:
#   Rscript tools/calibrate_seir.R [M] [engine] [configurations...]
# e.g. Rscript tools/calibrate_seir.R 200 ordered
# Uses 4 cores (CONTAGIUM_CORES to change).

suppressPackageStartupMessages(library(contagium))

susceptibles <- 100
prior <- list(beta = c(10, 10 / 0.015), rate = c(10, 10),
              delta = c(10, 10), theta_gamma = c(10, 5),
              shape = c(10, 5), theta_weibull = c(10, 10),
              latent_shape = c(10, 5), latent_rate = c(10, 5))
known_latent_mean <- 1

# The configurations: a latent model and an infectious family, with the
# engines that can fit them.
seir_configurations <- list(
  exp_estimated_x_exponential = list(latent = "estimated", period = "exponential",
                                     engines = c("labelled", "ordered")),
  fixed_x_exponential = list(latent = "fixed", period = "exponential",
                             engines = c("labelled", "ordered")),
  known_mean_x_exponential = list(latent = "known_mean", period = "exponential",
                                  engines = c("labelled", "ordered")),
  fixed_x_gamma = list(latent = "fixed", period = "gamma",
                       engines = c("labelled", "ordered")),
  fixed_x_weibull = list(latent = "fixed", period = "weibull",
                         engines = c("labelled", "ordered")),
  known_mean_x_weibull = list(latent = "known_mean", period = "weibull",
                              engines = "labelled"),
  gamma_x_exponential = list(latent = "gamma", period = "exponential",
                             engines = "labelled")
)

rgamma_prior <- function(p) stats::rgamma(1, p[1], p[2])

# True parameters drawn from the priors, under the names of the fit's
# chains, and the latent model to simulate from.
draw_truth <- function(config) {
  truth <- c(beta = rgamma_prior(prior$beta))
  if (config$period == "exponential") {
    truth["gamma"] <- rgamma_prior(prior$rate)
  } else {
    truth["theta"] <- rgamma_prior(if (config$period == "gamma")
      prior$theta_gamma else prior$theta_weibull)
    truth["shape"] <- rgamma_prior(prior$shape)
  }
  latent <- switch(config$latent,
    estimated = {
      truth["delta"] <- rgamma_prior(prior$delta)
      latent_exponential(mean = 1 / truth[["delta"]])
    },
    known_mean = latent_exponential(mean = known_latent_mean),
    fixed = latent_fixed(known_latent_mean),
    gamma = {
      truth["latent_shape"] <- rgamma_prior(prior$latent_shape)
      truth["delta"] <- rgamma_prior(prior$latent_rate)
      latent_gamma(truth[["latent_shape"]], truth[["delta"]])
    })
  list(truth = truth, latent = latent)
}

fit_latent <- function(config) {
  switch(config$latent,
         estimated = latent_exponential(),
         known_mean = latent_exponential(mean = known_latent_mean),
         fixed = latent_fixed(known_latent_mean),
         gamma = latent_gamma())
}

fit_priors <- function(config) {
  priors <- list(infection_rate = prior$beta)
  if (config$period == "exponential") {
    priors$removal_rate <- prior$rate
  } else {
    priors$infectious_scale <- if (config$period == "gamma")
      prior$theta_gamma else prior$theta_weibull
    priors$infectious_shape <- prior$shape
  }
  if (config$latent == "estimated") priors$latent_rate <- prior$delta
  if (config$latent == "gamma") {
    priors$latent_rate <- prior$latent_rate
    priors$latent_shape <- prior$latent_shape
  }
  priors
}

mean_period <- function(period, draws) {
  switch(period,
    exponential = 1 / draws[, "gamma"],
    gamma = draws[, "shape"] / draws[, "theta"],
    weibull = gamma(1 + 1 / draws[, "shape"]) *
      draws[, "theta"]^(-1 / draws[, "shape"]))
}

one_replicate <- function(config, engine, seed) {
  set.seed(seed)
  repeat {
    drawn <- draw_truth(config)
    p <- drawn$truth
    epi <- simulate_seir(susceptibles, beta = p[["beta"]],
                         latent = drawn$latent, period = config$period,
                         rate = if (config$period == "exponential")
                           p[["gamma"]] else p[["theta"]],
                         shape = if (config$period == "exponential") 1 else
                           p[["shape"]])
    n <- length(epi$removal_times)
    if (n >= 10 && n <= 80) break
  }
  truth <- c(p, R0 = p[["beta"]] * susceptibles *
               unname(mean_period(config$period, t(p))))
  args <- list(epi$removal_times, susceptibles, latent = fit_latent(config),
               period = config$period, priors = fit_priors(config))
  if (engine == "ordered") {
    args <- c(args, engine = "ordered", iterations = 100000,
              burn_in = 10000, thin = 10)
  } else {
    args <- c(args, engine = "labelled", seed = seed)
  }
  started <- proc.time()[["elapsed"]]
  fit <- tryCatch(suppressWarnings(do.call(seir_mcmc, args)),
                  error = function(e) conditionMessage(e))
  seconds <- proc.time()[["elapsed"]] - started
  if (is.character(fit)) {
    return(list(failed = fit, cases = n, seconds = seconds))
  }
  draws <- as.matrix(fit$chains)
  draws <- cbind(draws, R0 = draws[, "beta"] * susceptibles *
                   mean_period(config$period, draws))
  pars <- names(truth)
  kept <- draws[unique(round(seq(1, nrow(draws), length.out = 100))), pars,
                drop = FALSE]
  rank <- colSums(sweep(kept, 2, truth[pars], "<"))
  within <- function(level) {
    q <- apply(draws[, pars, drop = FALSE], 2, stats::quantile,
               probs = c((1 - level) / 2, (1 + level) / 2))
    q[1, ] < truth[pars] & truth[pars] < q[2, ]
  }
  list(rank = rank, cover50 = within(0.5), cover90 = within(0.9),
       cases = n, seconds = seconds, slots = nrow(kept))
}

summarise_configuration <- function(name, engine, results) {
  ok <- Filter(function(r) is.null(r$failed), results)
  failed <- length(results) - length(ok)
  ranks <- do.call(rbind, lapply(ok, `[[`, "rank"))
  slots <- ok[[1]]$slots
  rows <- lapply(colnames(ranks), function(par) {
    c50 <- mean(vapply(ok, function(r) r$cover50[[par]], logical(1)))
    c90 <- mean(vapply(ok, function(r) r$cover90[[par]], logical(1)))
    m <- length(ok)
    bins <- table(cut(ranks[, par], breaks = seq(-0.5, slots + 0.5,
                                                   length.out = 11)))
    data.frame(engine = engine, configuration = name, parameter = par,
               replicates = m, failed = failed,
               coverage50 = c50, se50 = sqrt(0.25 / m),
               coverage90 = c90, se90 = sqrt(0.09 / m),
               within50 = abs(c50 - 0.5) <= 3 * sqrt(0.25 / m),
               within90 = abs(c90 - 0.9) <= 3 * sqrt(0.09 / m),
               rank_chisq_p = stats::chisq.test(as.vector(bins))$p.value,
               seconds_per_fit = mean(vapply(ok, `[[`, numeric(1),
                                             "seconds")))
  })
  table <- do.call(rbind, rows)
  png(file.path("tools", "calibration",
                sprintf("seir_%s_%s.png", engine, name)),
      width = 300 * ncol(ranks), height = 320)
  old <- par(mfrow = c(1, ncol(ranks)), mar = c(4, 4, 3, 1))
  for (par in colnames(ranks)) {
    hist(ranks[, par], breaks = seq(-0.5, slots + 0.5, length.out = 11),
         main = sprintf("%s: %s", engine, par), xlab = "rank of truth",
         col = "grey80")
    abline(h = nrow(ranks) / 10, col = "firebrick", lty = 2)
  }
  par(old)
  dev.off()
  table
}

run_calibration <- function(M, engine, names) {
  cores <- as.integer(Sys.getenv("CONTAGIUM_CORES", "4"))
  tables <- list()
  for (name in names) {
    config <- seir_configurations[[name]]
    if (!engine %in% config$engines) next
    started <- Sys.time()
    results <- parallel::mclapply(seq_len(M), function(r)
      one_replicate(config, engine, seed = 1000 * r + 7),
      mc.cores = cores)
    tables[[name]] <- summarise_configuration(name, engine, results)
    cat(sprintf("%s %s: %.1f min\n", engine, name,
                as.numeric(difftime(Sys.time(), started, units = "mins"))))
    print(tables[[name]][, c("parameter", "coverage50", "coverage90",
                             "within50", "within90", "rank_chisq_p")],
          digits = 3)
  }
  table <- do.call(rbind, tables)
  rownames(table) <- NULL
  out <- file.path("tools", "calibration", sprintf("seir_%s.csv", engine))
  utils::write.csv(table, out, row.names = FALSE)
  invisible(table)
}

if (sys.nframe() == 0L) {
  args <- commandArgs(trailingOnly = TRUE)
  M <- if (length(args) >= 1) as.integer(args[1]) else 200L
  engine <- if (length(args) >= 2) args[2] else "labelled"
  names <- if (length(args) >= 3) args[-(1:2)] else names(seir_configurations)
  run_calibration(M, engine, names)
}
