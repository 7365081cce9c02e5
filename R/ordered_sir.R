# sir_mcmc(engine = "ordered"): the samplers whose infection times keep
# the order of the removals (src/ordered/). Everything here serves
# reproducing their draws: the settings and starting values they read,
# built from the model (R/model.R) exactly as they always were.

# The ordered SIR samplers' own settings: the bounds of the infection
# times (`infected_before`, shifted) and the layout of the sampler.
ordered_sir_options <- function(model, given) {
  data <- model$data
  origin <- data$sorted[1]
  shifted <- data$sorted - origin
  n <- length(shifted)
  check_enough_susceptibles(model$susceptibles, shifted)
  bounds <- case_times_in_days(given$infected_before, data,
                               "infected_before", what = "bound")
  bounds <- if (is.null(bounds)) c(0, shifted[-n]) else bounds - origin
  list(layout = sampler_layout("SIR", model$period, model$shape_sampler),
       origin = origin, shifted = shifted, bounds = bounds)
}

ordered_sir_priors <- function(model, priors) {
  layout <- model$options$layout
  checked <- layout_priors(layout, priors)
  layout$check(checked$priors, model$init, model$options$shifted,
               model$update_infection_times)
  checked
}

ordered_sir_fit <- function(model) {
  layout <- model$options$layout
  data <- model$data
  origin <- model$options$origin
  shifted <- model$options$shifted
  bounds <- model$options$bounds
  susceptibles <- model$susceptibles
  run <- model$run
  chains <- model$chains
  update_infection_times <- model$update_infection_times
  init <- model$init

  period_init <- names(layout$init)
  init <- merge_options(init, empty_options(c("infection_rate", period_init,
                                              "infection_times")), "init")
  given_times <- case_times_in_days(init$infection_times, data,
                                    "init$infection_times")
  if (is.null(given_times)) {
    start <- default_sir_start(shifted, bounds, susceptibles)
    if (is.null(start)) {
      stop_arg("infected_before", "leaves no room for a starting history; ",
               "give `init$infection_times`")
    }
    times <- start$times
    rates <- start$rates
  } else {
    times <- check_start_times(given_times - origin, shifted, bounds,
                               "init$infection_times")
    rates <- profile_rates(times, shifted, susceptibles)
  }
  # Period parameters default to values that match the mean starting
  # period; beta to its Markov maximum-likelihood value for the start.
  start_values <- function(times, rates, dispersed) {
    values <- init
    if (dispersed && "infectious_shape" %in% period_init &&
        is.null(values$infectious_shape)) {
      values$infectious_shape <- dispersed_shape()
    }
    values <- layout_start_values(layout, values, mean(shifted - times))
    values$infection_rate <- if (is.null(init$infection_rate)) {
      if (dispersed) dispersed_rate(rates[["beta"]]) else rates[["beta"]]
    } else {
      check_positive(init$infection_rate, "init$infection_rate")
    }
    native <- c(list(infectionTimes = as.double(times),
                     infectionRate = values$infection_rate),
                lapply(values[period_init], as.double))
    names(native)[-(1:2)] <- vapply(layout$init, `[[`, "", "key")
    native
  }
  native_init <- start_values(times, rates, dispersed = FALSE)
  warn_uninformative_data(shifted, susceptibles)

  # Proposals for a case removed first reach down to an earliest time below
  # the start; chains that start apart share one such bound, below every
  # start they can draw (no period longer than `span`), so that they target
  # the same posterior.
  span <- max(diff(range(shifted)), 1)
  lowest_start <- min(bounds[1], 0) - span
  earliest <- if (chains == 1L || !is.null(given_times)) {
    earliest_infection(times, shifted)
  } else {
    lowest_start - span
  }
  settings <- list(verbose = as.integer(model$verbose),
                   missingInfectionTimes = as.integer(update_infection_times),
                   infectedBeforeDay = as.double(bounds),
                   minimumLikelyInfectionTime = earliest,
                   initialInfected = 1L)
  native_priors <- model$priors$native
  runner <- function(chain, dispersed, progress) {
    chain_init <- native_init
    if (dispersed) {
      arms_seed(stream_integer())
      chain_times <- times
      # Times that are not sampled are conditioned on: every chain keeps
      # the same.
      if (is.null(given_times) && update_infection_times) {
        drawn <- dispersed_sir_times(shifted, bounds, longest = span)
        if (!is.null(drawn)) chain_times <- drawn
      }
      chain_init <- start_values(chain_times,
                                 profile_rates(chain_times, shifted,
                                               susceptibles),
                                 dispersed = TRUE)
    }
    native <- run_sampler(layout, shifted, susceptibles, settings,
                          native_priors, chain_init, run$iterations,
                          run$burn_in, run$thin)
    progress(run$iterations)
    new_contagium_fit(native, layout, run, removals = data$sorted,
                      susceptibles = susceptibles, origin = origin,
                      proposals = if (update_infection_times) run$iterations
                                  else 0)
  }
  sample_chains(runner, chains, model$seed, run, data)
}

empty_options <- function(names) {
  stats::setNames(vector("list", length(names)), names)
}

# The earliest infection time a proposal may produce where no other event
# bounds it (the first case under Weibull periods, cases removed at the
# first removal time): one span of the removals, and at least one time
# unit, before the earliest starting infection.
earliest_infection <- function(times, shifted) {
  as.double(min(times) - max(diff(range(shifted)), 1))
}

# After the first infection, the other n - 1 infections (n - z of them when
# z cases are removed at time 0) each take a susceptible.
check_enough_susceptibles <- function(susceptibles, shifted) {
  check_population_size(susceptibles, length(shifted))
  needed <- length(shifted) - sum(shifted == 0)
  if (susceptibles < needed) {
    stop_arg("susceptibles", "(", susceptibles, ") is fewer than the ",
             needed, " infections the removal times imply")
  }
}

start_is_valid <- function(times, shifted, bounds) {
  !is.unsorted(times, strictly = TRUE) && all(times <= shifted) &&
    all(times[-1] <= bounds[-1]) && feasible_sir(times, shifted)
}

check_start_times <- function(times, shifted, bounds, arg) {
  times <- check_times(times, arg)
  n <- length(shifted)
  if (length(times) != n) {
    stop_arg(arg, "must hold one time per removal time (", n, "), not ",
             length(times))
  }
  if (is.unsorted(times)) {
    stop_arg(arg, "must be in ascending order, like the removal times")
  }
  late <- which(times > shifted)
  if (length(late)) {
    stop_arg(arg, "puts infection ", late[1], " after its removal")
  }
  outside <- which(times[-1] > bounds[-1]) + 1L
  if (length(outside)) {
    stop_arg(arg, "puts infection ", outside[1],
             " after its bound in `infected_before`")
  }
  if (!feasible_sir(times, shifted)) {
    stop_arg(arg, "is not a possible history: some infection after the ",
             "first finds no infective")
  }
  times
}
