# seir_mcmc() with `groups`: the layered SEIR model (src/labelled/
# grouped_seir_sampler.*). The population, the layers and their priors are
# those of the layered SIR model (R/groups.R); the latent period is the
# SEIR engine's.

grouped_seir_mcmc <- function(removals, susceptibles, groups, latent,
                              period, engine, iterations, burn_in, thin,
                              priors, init, seed, chains, keep_times,
                              move_fraction, removal_column, ordered) {
  engine <- match_choice(engine, c("labelled", "ordered"), "engine")
  if (engine != "labelled") {
    stop_arg("groups", "applies to engine = \"labelled\" only")
  }
  if (!identical(move_fraction, 1)) {
    stop_arg("move_fraction", "must be 1 with `groups`: every case is ",
             "moved in each sweep")
  }
  population <- group_population(removals, susceptibles, groups,
                                 removal_column)
  N <- population$population
  # The checks every SEIR fit makes; the priors and the start are the
  # layered model's own, below.
  model <- epidemic_model(
    "SEIR", population$removals, N - 1, period = period, engine = engine,
    latent = latent, iterations = iterations, burn_in = burn_in,
    thin = thin, seed = seed, chains = chains, keep_times = keep_times,
    removal_column = removal_column, ordered = ordered)
  data <- model$data
  period <- model$period
  run <- model$run
  keep_times <- model$keep_times
  seir_model <- labelled_seir_model(model$latent, period)
  layer_names <- names(population$layers)
  L <- length(layer_names)
  set <- resolve_labelled_priors(priors, grouped_prior_slots(
    period, layer_names, labelled_prior_slots(period, seir_model$family,
                                              seir_model$estimated)))
  native_priors <- native_prior_constants(
    set, c("beta", "latent_rate", "latent_shape", "rate", "shape",
           paste0("layer_", layer_names)))
  seir_model$chains <- c(seir_model$chains, grouped_layout(period,
    layer_names)$chains[-seq_along(labelled_layout(period)$chains)])
  shifted <- data$sorted
  n <- length(shifted)
  native_groups <- lapply(population$layers, function(layer) {
    list(case = as.integer(layer$case[data$order]),
         neverInfected = layer$never)
  })
  names(native_groups) <- NULL
  contacts <- layer_contacts(population$layers, N)
  warn_uninformative_data(shifted, N - 1)
  rate_keys <- paste0("infection_rate_", layer_names)
  inits <- chain_inits(init, chains, function(init) {
    if (is.list(init)) {
      for (key in intersect(c("infection_times", "latency_times"),
                            names(init))) {
        init[[key]] <- case_times_in_days(init[[key]], data,
                                          paste0("init$", key))
      }
      for (key in intersect(rate_keys, names(init))) {
        check_positive(init[[key]], paste0("init$", key))
      }
    }
    init
  })
  model_list <- list(latent = seir_model$latent_code,
                     latentEstimated = seir_model$estimated,
                     latentLength = seir_model$length,
                     period = period_code(period), groups = native_groups,
                     priors = as.double(native_priors$constants),
                     priorKinds = native_priors$kinds)
  runner <- function(chain, dispersed, progress) {
    given <- inits[[chain]]
    layer_rates <- given[intersect(rate_keys, names(given))]
    state <- labelled_seir_start(given[setdiff(names(given), rate_keys)],
                                 shifted, 0, N, seir_model)
    pressures <- grouped_seir_terms(state$infectionTimes, state$onsetTimes,
                                    shifted, N, native_groups)$pressure
    for (l in 0:L) {
      key <- if (l == 0) "infection_rate" else rate_keys[l]
      value <- given[[key]]
      if (is.null(value)) {
        value <- (n - 1) / ((L + 1) * max(pressures[l + 1],
                                          pressures[1] / N))
        if (dispersed) value <- dispersed_rate(value)
      }
      state[[if (l == 0) "beta" else paste0("layerRate", l)]] <- value
    }
    setup <- list(model = "grouped SEIR", removals = as.double(shifted),
                  population = as.double(N), model_list = model_list,
                  options = list(resume = 0))
    pointer <- .Call(C_groupedSEIRChain, setup$removals, setup$population,
                     setup$model_list, state, setup$options)
    setup$times <- list(origin = 0, order = data$order)
    native <- run_labelled_chain(pointer, run, keep_times, progress,
                                 times = setup$times)
    native$setup <- setup
    native$done <- run$iterations
    do.call(grouped_seir_chain_fit, c(list(native, run), build))
  }
  build <- list(model = seir_model, removals = data$sorted,
                susceptibles = N - 1, latent = model$latent,
                keep_times = keep_times,
                priors = list(priors = user_priors(set), set = set),
                groups = list(layers = population$layers,
                              contacts = contacts, population = N))
  fit <- sample_chains(runner, chains, model$seed, run, data)
  fit$continuation <- list(build = "grouped_seir_chain_fit", args = build,
                           keep_times = keep_times, data = data)
  fit
}

# One chain's layered SEIR fit from its native result.
grouped_seir_chain_fit <- function(native, run, model, removals,
                                   susceptibles, latent, keep_times, priors,
                                   groups) {
  layout <- list(model = "SEIR", period = model$period, name = "labelled",
                 chains = model$chains,
                 mean_period = period_family(model$period)$mean_period)
  fit <- new_contagium_fit(native, layout, run, removals = removals,
                           susceptibles = susceptibles, origin = 0,
                           proposals = native$proposals, latent = latent,
                           first_kept = run$burn_in + run$thin)
  fit$latency_times <- native$onsetTimes
  fit$engine <- "labelled"
  fit$priors <- priors$priors
  fit$prior_set <- priors$set
  fit$groups <- groups
  if (keep_times) {
    fit$times_every <- keep_times
    fit$infection_draws <- native$infectionDraws
    fit$latency_draws <- native$onsetDraws
  }
  state <- native$finalState
  final <- list(infection_times = state$infectionTimes,
                latency_times = state$onsetTimes,
                infection_rate = state$beta)
  if (model$estimated) final$latent_rate <- state$latentRate
  if (model$estimated && model$family == "gamma") {
    final$latent_shape <- state$latentShape
  }
  family <- period_family(model$period)
  final[[family$rate]] <- state$rate
  if (!is.null(family$shape)) final[[family$shape]] <- state$shape
  for (l in seq_along(groups$layers)) {
    final[[paste0("infection_rate_", names(groups$layers)[l])]] <-
      state[[paste0("layerRate", l)]]
  }
  fit$final_state <- final
  fit
}

# Per-layer pressures and the log-likelihood of a complete SEIR history;
# `latent`: family code, rate, shape and length.
grouped_seir_terms <- function(infection, onset, removal, population,
                               groups, beta = rep(1, length(groups) + 1),
                               rate = 1, shape = 1, period = 0L,
                               latent = c(0, 1, 1, 1)) {
  out <- .Call(C_groupedLoglikSEIR, as.double(infection), as.double(onset),
               as.double(removal), as.double(population), groups,
               as.integer(period), as.double(latent),
               as.double(c(beta, rate, shape)))
  L <- length(groups)
  list(log_likelihood = out[1], pressure = out[2 + 0:L],
       feasible = out[L + 3] == 1)
}
