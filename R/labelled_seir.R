# seir_mcmc(engine = "labelled"): the labelled-history SEIR sampler. Each
# case keeps its own infection time, end of latency and removal; the native
# run (labelled_seir_mcmc in src/labelled/) takes a complete starting state
# and returns the chains with the final state.

labelled_seir_mcmc <- function(model) {
  data <- model$data
  run <- model$run
  keep_times <- model$keep_times
  priors <- model$priors
  warn_uninformative_data(data$sorted, model$susceptibles)
  # What the native run needs to know of the latent model.
  seir <- labelled_seir_model(model$latent, model$period)
  windows <- model$windows
  if (!is.null(windows)) {
    check_windows_latent(windows, seir, data)
    windows$data <- data
  }
  # The labelled likelihood does not change when every time moves by the
  # same amount, so the times go to the native code unshifted: what comes
  # back is then exactly what the engine scored (a shift and its undoing
  # would perturb very short periods, and their densities, by rounding).
  origin <- 0
  shifted <- data$sorted
  # Removals known to their day start at its middle.
  if (!is.null(windows$removal)) shifted <- windows$removal$earliest + 0.5
  population <- model$susceptibles + 1
  # Starting times are given in the order and units of the removals; one
  # `init` for all chains, or one per chain (as a fit's `final_state`
  # holds them). A given start is checked before any chain runs; each
  # chain then draws its own random start (or takes the given one) from
  # its own stream.
  inits <- chain_inits(model$init, model$chains, function(init) {
    if (is.list(init)) {
      for (key in intersect(c("infection_times", "latency_times"),
                            names(init))) {
        init[[key]] <- case_times_in_days(init[[key]], data,
                                          paste0("init$", key))
      }
    }
    if (length(init)) {
      labelled_seir_start(init, shifted, origin, population, seir,
                          windows)
    }
    init
  })
  runner <- function(chain, dispersed, progress) {
    state <- labelled_seir_start(inits[[chain]], shifted, origin, population,
                                 seir, windows)
    setup <- list(model = "SEIR", removals = as.double(shifted),
                  population = as.double(population),
                  model_list = list(latent = seir$latent_code,
                                    latentEstimated = seir$estimated,
                                    latentLength = seir$length,
                                    period = model$family$code,
                                    priors = as.double(priors$native),
                                    priorKinds = priors$kinds),
                  options = list(moveFraction = model$move_fraction,
                                 infectorMoves = infector_moves_option(),
                                 adaptUntil = as.double(run$burn_in),
                                 resume = 0))
    if (!is.null(windows)) {
      setup$model_list$onsetWindows <- native_windows(windows$onset, origin)
      setup$model_list$infectionWindows <- native_windows(windows$infection,
                                                          origin)
      if (!is.null(windows$removal)) {
        setup$model_list$removalWindows <- native_windows(windows$removal,
                                                          origin)
      }
    }
    chain <- .Call(C_labelledSEIRChain, setup$removals, setup$population,
                   setup$model_list, state, setup$options)
    setup$times <- list(origin = origin, order = data$order)
    if (model$verbose) progress <- verbose_progress(progress, run$iterations)
    native <- run_labelled_chain(chain, run, keep_times, progress,
                                 times = setup$times)
    native$setup <- setup
    native$done <- run$iterations
    fit <- do.call(labelled_seir_fit, c(list(native, run), build))
    if (model$verbose) print_mean_times(fit)
    fit
  }
  build <- list(model = seir, removals = data$sorted,
                susceptibles = model$susceptibles, origin = origin,
                latent = model$latent, keep_times = keep_times,
                priors = priors)
  fit <- sample_chains(runner, model$chains, model$seed, run, data)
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
              labelled_period_chains(period))
  list(family = family, estimated = estimated, period = period,
       latent_code = latent_family(family)$code,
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
                 mean_period = period_family(model$period)$mean_period)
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
                           "trade", "index_case", "ridge")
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
  family <- period_family(model$period)
  final[[family$rate]] <- state$rate
  if (!is.null(family$shape)) final[[family$shape]] <- state$shape
  fit$final_state <- final
  fit
}
