# seir_mcmc(engine = "labelled"): the labelled-history SEIR sampler. Each
# case keeps its own infection time, end of latency and removal; the native
# run (labelled_seir_mcmc in src/labelled/) takes a complete starting state
# and returns the chains with the final state.

labelled_seir_defaults <- list(iterations = 11000L, burn_in = 1000L,
                               thin = 1L)

labelled_seir_mcmc <- function(removals, susceptibles, latent, period,
                               iterations, burn_in, thin, priors, init, seed,
                               keep_times, ...) {
  extra <- list(...)
  if (length(extra)) {
    stop_arg(names(extra)[1], "is an option of `engine = \"ordered\"`, ",
             "not of the labelled engine")
  }
  removals <- check_times(removals, "removals", min_length = 2)
  if (is.unsorted(removals)) {
    stop_arg("removals", "must be sorted in ascending order")
  }
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  n <- length(removals)
  if (susceptibles + 1 < n) {
    stop_arg("susceptibles", "(", susceptibles, ") must be at least the ",
             "number of cases less one (", n - 1, ")")
  }
  latent <- check_latent(latent)
  period <- match_choice(period, c("exponential", "gamma", "weibull"),
                         "period")
  run <- check_run_length(
    if (is.null(iterations)) labelled_seir_defaults$iterations else iterations,
    if (is.null(burn_in)) labelled_seir_defaults$burn_in else burn_in,
    if (is.null(thin)) labelled_seir_defaults$thin else thin)
  keep_times <- check_flag(keep_times, "keep_times")
  if (!is.null(seed)) set.seed(check_whole(seed, "seed", min = 0))
  model <- labelled_seir_model(latent, period)
  priors <- labelled_seir_priors(priors, model)
  origin <- removals[1]
  shifted <- removals - origin
  state <- labelled_seir_start(init, shifted, origin, susceptibles + 1L,
                               model)
  native <- .Call(C_labelled_seir_mcmc, shifted, susceptibles + 1L,
                  model$code, priors, state, as.integer(unlist(run)),
                  keep_times)
  labelled_seir_fit(native, model, run, removals, susceptibles, origin,
                    latent, keep_times)
}

# What the native run needs to know of the model: the latent family (0
# exponential, 1 gamma, 3 fixed), whether its rate and shape are estimated,
# the known values, and the infectious family (0 exponential, 1 gamma, 2
# Weibull). Also the chains the fit reports.
labelled_seir_model <- function(latent, period) {
  family <- latent$family
  estimated <- is.null(latent$mean)
  latent_rate <- if (estimated) 1 else switch(family,
    exponential = 1 / latent$mean, gamma = latent$rate, fixed = latent$mean)
  latent_shape <- if (family == "gamma" && !estimated) latent$shape else 1
  code <- c(latent_family = period_code(family),
            latent_rate_estimated = as.numeric(estimated),
            latent_shape_estimated = as.numeric(estimated &&
                                                  family == "gamma"),
            latent_rate = latent_rate, latent_shape = latent_shape,
            period_family = period_code(period))
  chains <- c("beta", if (estimated) "delta",
              if (estimated && family == "gamma") "latent_shape",
              if (period == "exponential") "gamma" else c("theta", "shape"))
  list(code = code, chains = chains, period = period, latent = latent,
       estimated = estimated, family = family)
}

# Gamma priors c(shape, rate) in the native order: beta, latent rate,
# latent shape, infectious rate (gamma or theta), infectious shape.
labelled_seir_priors <- function(priors, model) {
  defaults <- list(infection_rate = c(0.001, 0.001))
  if (model$estimated) defaults$latent_rate <- c(0.001, 0.001)
  if (model$estimated && model$family == "gamma") {
    defaults$latent_shape <- c(1, 0.001)
  }
  if (model$period == "exponential") {
    defaults$removal_rate <- c(0.001, 0.001)
  } else {
    defaults$infectious_scale <- c(0.001, 0.001)
    defaults$infectious_shape <- c(1, 0.001)
  }
  priors <- merge_options(priors, defaults, "priors")
  for (name in names(priors)) {
    priors[[name]] <- check_prior_pair(priors[[name]],
                                       paste0("priors$", name))
  }
  for (name in c("latent_shape", "infectious_shape")) {
    if (!is.null(priors[[name]]) && priors[[name]][1] == 0) {
      stop_arg(paste0("priors$", name), "must have a positive shape (first ",
               "element): the shape's prior density must be finite")
    }
  }
  or_unused <- function(x) if (is.null(x)) c(1, 1) else x
  period_rate <- if (model$period == "exponential") priors$removal_rate else
    priors$infectious_scale
  c(priors$infection_rate, or_unused(priors$latent_rate),
    or_unused(priors$latent_shape), period_rate,
    or_unused(priors$infectious_shape))
}

labelled_seir_fit <- function(native, model, run, removals, susceptibles,
                              origin, latent, keep_times) {
  columns <- c(beta = "beta", delta = "latent_rate",
               latent_shape = "latent_shape", gamma = "rate",
               theta = "rate", shape = "shape")
  draws <- native$chains[, columns[model$chains], drop = FALSE]
  colnames(draws) <- model$chains
  chains <- coda::mcmc(draws, start = run$burn_in + 1L, thin = run$thin)
  proposals <- sum(native$proposed)
  accepted <- sum(native$accepted)
  times <- function(x) if (!is.null(x)) x + origin
  structure(list(
    chains = chains,
    log_likelihood = native$chains[, "loglik"],
    infection_times = times(native$infection_mean),
    latency_times = times(native$onset_mean),
    infection_draws = if (keep_times) times(native$infection_draws),
    latency_draws = if (keep_times) times(native$onset_draws),
    latent = latent,
    accepted = accepted,
    acceptance_rate = if (proposals > 0) accepted / proposals else NA_real_,
    removals = removals,
    susceptibles = susceptibles,
    model = "SEIR",
    period = model$period,
    sampler = "labelled",
    engine = "labelled",
    mean_period = switch(model$period,
      exponential = function(draws) 1 / draws[, "gamma"],
      gamma = gamma_mean_period,
      weibull = weibull_mean_period),
    run = run,
    final_state = native$state,
    native = native
  ), class = "contagium_fit")
}
