# seir_mcmc(engine = "labelled"): the labelled-history SEIR sampler. Each
# case keeps its own infection time, end of latency and removal; the native
# run (labelled_seir_mcmc in src/labelled/) takes a complete starting state
# and returns the chains with the final state.

labelled_seir_defaults <- list(iterations = 11000L, burn_in = 1000L,
                               thin = 1L)

labelled_seir_mcmc <- function(data, susceptibles, latent, period,
                               iterations, burn_in, thin, priors, init, seed,
                               chains, keep_times, move_fraction = 1, ...) {
  extra <- list(...)
  if (length(extra)) {
    stop_arg(names(extra)[1], "is an option of `engine = \"ordered\"`, ",
             "not of the labelled engine")
  }
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  n <- length(data$sorted)
  if (susceptibles + 1 < n) {
    stop_arg("susceptibles", "(", susceptibles, ") is fewer than the ",
             n - 1, " infections after the first that the removal times ",
             "imply")
  }
  warn_uninformative_data(data$sorted, susceptibles)
  latent <- check_latent(latent)
  period <- match_choice(period, c("exponential", "gamma", "weibull"),
                         "period")
  run <- check_run_length(iterations, burn_in, thin, labelled_seir_defaults)
  if (run$thin > run$iterations - run$burn_in) {
    stop_arg("thin", "(", run$thin, ") must not exceed `iterations` - ",
             "`burn_in` (", run$iterations - run$burn_in, ") so that some ",
             "draws are kept")
  }
  move_fraction <- check_move_fraction(move_fraction)
  seed <- check_seed(seed)
  chains <- check_whole(chains, "chains", min = 1)
  keep_times <- resolve_keep_times(keep_times, n, run, chains,
                                   times_per_case = 2)
  check_run_memory(run, chains, n, 2, keep_times)
  kept <- floor((run$iterations - run$burn_in) / run$thin)
  if (kept * (6 + if (keep_times) 2 * n / keep_times else 0) > 2^31 - 1) {
    stop_arg("thin", "keeps ", kept, " draws", if (keep_times)
      " with their times", ", too many to hold; thin more or keep fewer ",
      "iterations")
  }
  model <- labelled_seir_model(latent, period)
  priors <- labelled_seir_priors(priors, model)
  # The labelled likelihood does not change when every time moves by the
  # same amount, so the times go to the native code unshifted: what comes
  # back is then exactly what the engine scored (a shift and its undoing
  # would perturb very short periods, and their densities, by rounding).
  origin <- 0
  shifted <- data$sorted
  population <- susceptibles + 1
  # Starting times are given in the order and units of the removals; one
  # `init` for all chains, or one per chain (as a fit's `final_state`
  # holds them). A given start is checked before any chain runs; each
  # chain then draws its own random start (or takes the given one) from
  # its own stream.
  inits <- chain_inits(init, chains, function(init) {
    if (is.list(init)) {
      for (key in intersect(c("infection_times", "latency_times"),
                            names(init))) {
        init[[key]] <- case_times_in_days(init[[key]], data,
                                          paste0("init$", key))
      }
    }
    if (length(init)) {
      labelled_seir_start(init, shifted, origin, population, model)
    }
    init
  })
  runner <- function(chain, dispersed, progress) {
    state <- labelled_seir_start(inits[[chain]], shifted, origin, population,
                                 model)
    setup <- list(model = "SEIR", removals = as.double(shifted),
                  population = as.double(population),
                  model_list = list(latent = model$latent_code,
                                    latentEstimated = model$estimated,
                                    latentLength = model$length,
                                    period = labelled_period_code[[period]],
                                    priors = as.double(priors$native),
                                    priorKinds = priors$kinds),
                  options = list(moveFraction = move_fraction, resume = 0))
    chain <- .Call(C_labelledSEIRChain, setup$removals, setup$population,
                   setup$model_list, state, setup$options)
    setup$times <- list(origin = origin, order = data$order)
    native <- run_labelled_chain(chain, run, keep_times, progress,
                                 times = setup$times)
    native$setup <- setup
    native$done <- run$iterations
    do.call(labelled_seir_fit, c(list(native, run), build))
  }
  build <- list(model = model, removals = data$sorted,
                susceptibles = susceptibles, origin = origin, latent = latent,
                keep_times = keep_times, priors = priors)
  fit <- sample_chains(runner, chains, seed, run, data)
  fit$continuation <- list(build = "labelled_seir_fit", args = build,
                           keep_times = keep_times, data = data)
  fit
}

# What the native run needs to know of the latent model, and the chains
# the fit reports.
labelled_seir_model <- function(latent, period) {
  family <- latent$family
  estimated <- is.null(latent$mean)
  chains <- c(beta = "beta",
              if (estimated) c(delta = "latentRate"),
              if (estimated && family == "gamma") c(latent_shape = "latentShape"),
              if (period == "exponential") c(gamma = "rate") else
                c(theta = "rate", shape = "shape"))
  list(family = family, estimated = estimated, period = period,
       latent_code = c(exponential = 0L, gamma = 1L, fixed = 3L)[[family]],
       length = if (family == "fixed") latent$mean else 0,
       latent_rate = if (estimated) 1 else switch(family,
         exponential = 1 / latent$mean, gamma = latent$rate, fixed = 1),
       latent_shape = if (family == "gamma" && !estimated) latent$shape else 1,
       chains = chains)
}

# The priors (see R/priors.R), natively in the order beta, latent rate,
# latent shape, infectious rate (gamma or theta), infectious shape: two
# constants and a scale code each.
labelled_seir_priors <- function(priors, model) {
  set <- resolve_labelled_priors(priors, labelled_prior_slots(
    model$period, model$family, model$estimated))
  native <- native_prior_constants(set, c("beta", "latent_rate",
                                          "latent_shape", "rate", "shape"))
  list(priors = user_priors(set), set = set, native = native$constants,
       kinds = native$kinds)
}

labelled_seir_fit <- function(native, run, model, removals, susceptibles,
                              origin, latent, keep_times, priors) {
  layout <- list(model = "SEIR", period = model$period, name = "labelled",
                 chains = model$chains,
                 mean_period = switch(model$period,
                   exponential = function(draws) 1 / draws[, "gamma"],
                   gamma = gamma_mean_period,
                   weibull = weibull_mean_period))
  fit <- new_contagium_fit(native, layout, run, removals = removals,
                           susceptibles = susceptibles, origin = origin,
                           proposals = sum(native$proposals[1:2]),
                           latent = latent,
                           first_kept = run$burn_in + run$thin)
  # The moves of single cases (joint and latent), as for SIR fits.
  fit$accepted <- sum(native$accepted[1:2])
  fit$acceptance_rate <- fit$accepted / sum(native$proposals[1:2])
  fit$moves <- rbind(proposed = native$proposals, accepted = native$accepted)
  colnames(fit$moves) <- c("joint", "latent", "scale_latent",
                           "scale_windows", "split", "scale_infectious",
                           "trade", "index_case")
  fit$infection_times <- native$infectionTimes + origin
  fit$latency_times <- native$onsetTimes + origin
  fit$engine <- "labelled"
  fit$priors <- priors$priors
  fit$prior_set <- priors$set
  # In the user's case order and days already, and the same matrices as
  # the native result's (which update() extends): not copies.
  if (keep_times) {
    fit$times_every <- keep_times
    fit$infection_draws <- native$infectionDraws
    fit$latency_draws <- native$onsetDraws
  }
  # The final state under the names of `init`, so that
  # seir_mcmc(..., init = fit$final_state) continues the run.
  state <- native$finalState
  final <- list(infection_times = state$infectionTimes + origin,
                latency_times = state$onsetTimes + origin,
                infection_rate = state$beta)
  if (model$estimated) final$latent_rate <- state$latentRate
  if (model$estimated && model$family == "gamma") {
    final$latent_shape <- state$latentShape
  }
  if (model$period == "exponential") {
    final$removal_rate <- state$rate
  } else {
    final$infectious_scale <- state$rate
    final$infectious_shape <- state$shape
  }
  fit$final_state <- final
  fit
}
