# An independent check of the labelled SEIR engine: a plain-R sampler of the
# same posterior with other moves (Gaussian random walks on each case's
# infection time and onset, and on the log of each shape, every move
# accepted on the whole posterior evaluated from scratch by a double sum),
# run long on a small outbreak and compared with seir_mcmc(). Run by hand
# from the package root after installing the package:
#   Rscript tools/studies/labelled_seir_reference.R [iterations]
# It prints the posterior means of both with Monte Carlo standard errors
# (batch means) and writes them to tools/studies/calibration/reference_check.csv.

suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))

log_density <- function(family, shape, rate) {
  switch(family,
    fixed = function(d) 0 * d,
    exponential = function(d) stats::dexp(d, rate, log = TRUE),
    gamma = function(d) stats::dgamma(d, shape, rate, log = TRUE),
    weibull = function(d) stats::dweibull(d, shape, rate^(-1 / shape),
                                          log = TRUE))
}

# The pressure and count terms by their definition.
contact_terms <- function(infection, onset, removal, population) {
  n <- length(removal)
  index <- which.min(infection)
  counts <- 0
  for (j in seq_len(n)[-index]) {
    c_j <- sum(onset < infection[j] & removal >= infection[j])
    if (c_j == 0) return(NULL)
    counts <- counts + log(c_j)
  }
  everyone <- c(infection, rep(Inf, population - n))
  pressure <- 0
  for (i in seq_len(n)) {
    pressure <- pressure + sum(pmin(removal[i], everyone) -
                                 pmin(onset[i], everyone))
  }
  list(counts = counts, pressure = pressure)
}

log_posterior_times <- function(s, infection, onset) {
  if (any(onset < infection) || any(s$removal < onset)) return(-Inf)
  if (s$latent == "fixed" && any(abs(onset - infection - s$m) > 1e-9))
    return(-Inf)
  terms <- contact_terms(infection, onset, s$removal, s$population)
  if (is.null(terms)) return(-Inf)
  terms$counts - s$beta * terms$pressure +
    sum(log_density(s$latent, s$latent_shape, s$delta)(onset - infection)) +
    sum(log_density(s$period, s$shape, s$rate)(s$removal - onset))
}

reference_run <- function(removals, susceptibles, latent, period, priors,
                          start, iterations, step = 0.5) {
  s <- c(start, list(removal = removals, population = susceptibles + 1,
                     latent = latent, period = period))
  n <- length(removals)
  chains <- matrix(NA_real_, iterations, 5,
                   dimnames = list(NULL, c("beta", "rate", "shape", "delta",
                                           "latent_shape")))
  shape_walk <- function(value, prior, log_target) {
    proposal <- value * exp(stats::rnorm(1, 0, 0.3))
    ratio <- log_target(proposal) - log_target(value) +
      stats::dgamma(proposal, prior[1], prior[2], log = TRUE) -
      stats::dgamma(value, prior[1], prior[2], log = TRUE) +
      log(proposal) - log(value)
    if (log(stats::runif(1)) < ratio) proposal else value
  }
  for (it in seq_len(iterations)) {
    terms <- contact_terms(s$infection, s$onset, s$removal, s$population)
    s$beta <- stats::rgamma(1, priors$infection_rate[1] + n - 1,
                            priors$infection_rate[2] + terms$pressure)
    d <- s$removal - s$onset
    if (period == "exponential") {
      s$rate <- stats::rgamma(1, priors$removal_rate[1] + n,
                              priors$removal_rate[2] + sum(d))
    } else {
      s$shape <- shape_walk(s$shape, priors$infectious_shape, function(a)
        sum(log_density(period, a, s$rate)(d)))
      s$rate <- stats::rgamma(
        1, priors$infectious_scale[1] + n * (if (period == "gamma") s$shape
                                             else 1),
        priors$infectious_scale[2] + sum(if (period == "gamma") d else
          d^s$shape))
    }
    l <- s$onset - s$infection
    if (latent == "exponential") {
      s$delta <- stats::rgamma(1, priors$latent_rate[1] + n,
                               priors$latent_rate[2] + sum(l))
    } else if (latent == "gamma") {
      s$latent_shape <- shape_walk(s$latent_shape, priors$latent_shape,
                                   function(k) sum(dgamma(l, k, s$delta,
                                                          log = TRUE)))
      s$delta <- stats::rgamma(1, priors$latent_rate[1] + n * s$latent_shape,
                               priors$latent_rate[2] + sum(l))
    }
    current <- log_posterior_times(s, s$infection, s$onset)
    for (j in seq_len(n)) {
      # The onset (with the infection, keeping the latent period), then the
      # infection time alone.
      shift <- stats::rnorm(1, 0, step)
      infection <- s$infection
      onset <- s$onset
      onset[j] <- onset[j] + shift
      infection[j] <- infection[j] + shift
      proposed <- log_posterior_times(s, infection, onset)
      if (log(stats::runif(1)) < proposed - current) {
        s$infection <- infection
        s$onset <- onset
        current <- proposed
      }
      if (latent == "fixed") next
      infection <- s$infection
      infection[j] <- infection[j] + stats::rnorm(1, 0, step)
      proposed <- log_posterior_times(s, infection, s$onset)
      if (log(stats::runif(1)) < proposed - current) {
        s$infection <- infection
        current <- proposed
      }
    }
    chains[it, ] <- c(s$beta, s$rate, s$shape, s$delta, s$latent_shape)
  }
  chains
}

batch_se <- function(x, batches = 50) {
  size <- floor(length(x) / batches)
  means <- colMeans(matrix(x[seq_len(size * batches)], size))
  stats::sd(means) / sqrt(batches)
}

if (sys.nframe() == 0L) {
  args <- commandArgs(trailingOnly = TRUE)
  iterations <- if (length(args)) as.integer(args[1]) else 200000L
  removals <- c(0, 0.8, 1.7, 2.1, 3.4, 3.9, 5.2, 6.8)
  susceptibles <- 15
  priors <- list(infection_rate = c(2, 20), removal_rate = c(2, 2),
                 latent_rate = c(2, 2), infectious_scale = c(2, 2),
                 infectious_shape = c(2, 1), latent_shape = c(2, 1))
  cases <- list(
    list(name = "exponential latent (estimated) x exponential",
         latent = "exponential", period = "exponential",
         fit_latent = latent_exponential(),
         chains = c(beta = "beta", gamma = "rate", delta = "delta")),
    list(name = "gamma latent x Weibull",
         latent = "gamma", period = "weibull", fit_latent = latent_gamma(),
         chains = c(beta = "beta", theta = "rate", shape = "shape",
                    delta = "delta", latent_shape = "latent_shape"))
  )
  rows <- list()
  for (case in cases) {
    set.seed(1)
    n <- length(removals)
    # A possible start: every case infected while case 1 is infectious.
    infection <- c(-3.5, -3 + 0.05 * seq_len(n - 1))
    start <- list(infection = infection, onset = c(-3, infection[-1] + 0.3),
                  beta = 0.1, rate = 1, shape = 1, delta = 2,
                  latent_shape = 1)
    started <- proc.time()[["elapsed"]]
    reference <- reference_run(removals, susceptibles, case$latent,
                               case$period, priors, start, iterations)
    reference <- reference[-seq_len(iterations / 10), , drop = FALSE]
    cat(sprintf("%s: plain R %.0f s\n", case$name,
                proc.time()[["elapsed"]] - started))
    used <- c("infection_rate", "latent_rate",
              if (case$period == "exponential") "removal_rate" else
                c("infectious_scale", "infectious_shape"),
              if (case$latent == "gamma") "latent_shape")
    fit <- seir_mcmc(removals, susceptibles, latent = case$fit_latent,
                     period = case$period, priors = priors[used],
                     iterations = 220000, burn_in = 20000, thin = 2,
                     seed = 1)
    engine <- as.matrix(fit$chains)
    for (par in names(case$chains)) {
      x <- reference[, case$chains[[par]]]
      y <- engine[, par]
      rows[[length(rows) + 1]] <- data.frame(
        model = case$name, parameter = par,
        reference_mean = mean(x), reference_se = batch_se(x),
        engine_mean = mean(y), engine_se = batch_se(y),
        z = (mean(x) - mean(y)) / sqrt(batch_se(x)^2 + batch_se(y)^2))
    }
  }
  table <- do.call(rbind, rows)
  print(table, digits = 4)
  utils::write.csv(table, file.path("tools", "studies", "calibration",
                                    "reference_check.csv"),
                   row.names = FALSE)
  record_outputs(file.path("tools", "studies", "calibration",
                           "reference_check.csv"))
}
