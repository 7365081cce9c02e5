# The labelled-history engine behind sir_mcmc(engine = "labelled"): each
# case keeps its own infection time, moved by independence proposals of its
# infectious period; see src/labelled/.

# Run lengths in sweeps (one sweep moves every case once) when the user
# leaves them NULL.
labelled_run_defaults <- list(iterations = 11000L, burn_in = 1000L, thin = 1L)
# SEIR with the latent distribution estimated: on six simulated outbreaks
# of about 200 cases (tools/studies/seir_outbreaks.R) 11000 sweeps left
# bulk ESS of 195 to 1474 and R-hat up to 1.028.
labelled_estimated_latent_run_defaults <- list(iterations = 25000L,
                                               burn_in = 1000L, thin = 1L)

# Chain names, prior and starting-value names of each period family.
labelled_layout <- function(period) {
  family <- period_family(period)
  list(
    model = "SIR",
    period = period,
    name = "labelled",
    chains = c(beta = "beta", labelled_period_chains(period)),
    rate_name = family$rate,
    prior_names = c("infection_rate", period_parameter_names(period)),
    init_names = c("infection_rate", period_parameter_names(period),
                   "infection_times"),
    mean_period = family$mean_period
  )
}

# The priors (see R/priors.R), natively in the order beta, rate, shape:
# two constants and a scale code each.
labelled_priors <- function(period, priors) {
  set <- resolve_labelled_priors(priors, labelled_prior_slots(period))
  native <- native_prior_constants(set, c("beta", "rate", "shape"))
  list(priors = user_priors(set), set = set, native = native$constants,
       kinds = native$kinds)
}

# The pressure, log counts and feasibility of a labelled history.
labelled_terms <- function(infection, removal, population,
                           parameters = c(1, 1, 1), period = 0L) {
  out <- .Call(C_labelledLoglikSIR, as.double(infection),
               as.double(removal), as.double(population), as.integer(period),
               as.double(parameters))
  list(log_likelihood = out[1], pressure = out[2], log_counts = out[3],
       zero_counts = out[4], feasible = out[5] == 1)
}

# A random possible history: periods spread around a scale drawn from a
# wide range of the removals' span, redrawn until every infection after the
# first finds an infective; after 200 failures, a constructive start.
random_labelled_start <- function(shifted, population, max_tries = 200L) {
  n <- length(shifted)
  span <- diff(range(shifted))
  unit <- if (span > 0) span else 1
  for (try in seq_len(max_tries)) {
    scale <- unit * exp(stats::runif(1, log(1 / 30), log(1)))
    times <- shifted - scale * stats::rgamma(n, 2, 2)
    if (labelled_terms(times, shifted, population)$feasible) return(times)
  }
  constructive_labelled_start(shifted)
}

# Periods longer than the span, slightly longer for earlier removals: every
# infection then comes before the first removal, in the removals' order,
# and finds the first case infectious.
constructive_labelled_start <- function(shifted) {
  n <- length(shifted)
  span <- diff(range(shifted))
  unit <- if (span > 0) span else 1
  shifted - (span + unit) - (n - seq_len(n)) * unit / n
}

# `possible = FALSE` leaves whether the history is possible to the caller
# (with unremoved cases, which may infect the removed ones).
check_labelled_start <- function(times, shifted, population, arg,
                                 possible = TRUE) {
  times <- check_times(times, arg)
  n <- length(shifted)
  if (length(times) != n) {
    stop_arg(arg, "must hold one time per removal time (", n, "), not ",
             length(times))
  }
  late <- which(times >= shifted)
  if (length(late)) {
    stop_arg(arg, "puts infection ", late[1], " at or after its own removal")
  }
  if (possible && !labelled_terms(times, shifted, population)$feasible) {
    stop_arg(arg, "is not a possible history: some infection after the ",
             "earliest finds no infective")
  }
  times
}

# Starting period parameters that match the mean starting period.
labelled_start_rate <- function(period, shape, mean_d) {
  switch(period,
         exponential = 1 / mean_d,
         gamma = shape / mean_d,
         weibull = (gamma(1 + 1 / shape) / mean_d)^shape)
}

check_move_fraction <- function(x) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || !(x > 0 && x <= 1)) {
    stop_arg("move_fraction", "must be a single number in (0, 1]")
  }
  as.double(x)
}

# Whether the SIR moves of the times draw each case's infector beside its
# time: NA (the default) leaves it to the size of the outbreak (from 3000
# cases), TRUE or FALSE forces it; see ?sir_mcmc.
infector_moves_option <- function() {
  x <- getOption("contagium.infector_moves", NA)
  if (!is.logical(x) || length(x) != 1L) {
    stop("option 'contagium.infector_moves' must be NA, TRUE or FALSE, not ",
         deparse(x)[1], call. = FALSE)
  }
  x
}

labelled_sir_fit <- function(model) {
  data <- model$data
  susceptibles <- model$susceptibles
  period <- model$period
  run <- model$run
  init <- model$init
  chains <- model$chains
  keep_times <- model$keep_times
  move_fraction <- model$move_fraction
  verbose <- model$verbose
  update_infection_times <- model$update_infection_times
  windows <- model$windows
  layout <- labelled_layout(period)
  checked <- model$priors
  until <- model$observed_until
  if (!is.null(until)) {
    layout$chains <- c(layout$chains, unremoved = "unremoved")
    layout$init_names <- c(layout$init_names, "unremoved_times")
  }

  origin <- data$sorted[1]
  shifted <- data$sorted - origin
  n <- length(shifted)
  population <- susceptibles + 1
  # How many escaped is not known while the outbreak goes on.
  if (is.null(model$observed_until)) {
    warn_uninformative_data(shifted, susceptibles)
  }
  bounds <- windows$onset
  native_bounds <- if (!is.null(bounds)) native_windows(bounds, origin)
  if (is.null(native_bounds)) bounds <- NULL
  # Removals known to their day start at its middle.
  if (!is.null(windows$removal)) {
    shifted <- windows$removal$earliest + 0.5 - origin
  }
  native_removals <- if (!is.null(windows$removal)) {
    native_windows(windows$removal, origin)
  }
  start_within <- function() {
    shifted_bounds <- list(earliest = bounds$earliest - origin,
                           latest = bounds$latest - origin)
    times <- windowed_history(shifted, shifted_bounds, NULL, sir = TRUE,
                              period = start_periods(shifted)$period,
                              labels = bounds$labels,
                              case_of = data$order)$infection
    if (!labelled_terms(times, shifted, population)$feasible) {
      stop("no possible starting history was found within the line ",
           "list's windows; give one in `init$infection_times`",
           call. = FALSE)
    }
    times
  }
  # The given starting values of each chain: one `init` for all chains,
  # or one per chain (as a fit's `final_state` holds them).
  given <- chain_inits(init, chains, function(init) {
    init <- merge_options(init, empty_options(layout$init_names), "init")
    times <- case_times_in_days(init$infection_times, data,
                                "init$infection_times")
    list(shape = if (period == "exponential" ||
                     is.null(init$infectious_shape)) NULL
                 else start_shape()$check(init$infectious_shape,
                                          "init$infectious_shape"),
         rate = if (is.null(init[[layout$rate_name]])) NULL else
           check_positive(init[[layout$rate_name]],
                          paste0("init$", layout$rate_name)),
         beta = if (is.null(init$infection_rate)) NULL else
           check_positive(init$infection_rate, "init$infection_rate"),
         times = if (!is.null(times)) {
           times <- check_labelled_start(times - origin, shifted, population,
                                         "init$infection_times",
                                         possible = is.null(init$unremoved_times))
           if (!is.null(bounds) && !within_windows(times, bounds, origin)) {
             k <- which(times < bounds$earliest - origin |
                          times > bounds$latest - origin)[1]
             stop_arg("init$infection_times", "puts case ", data$order[k],
                      " outside its window from the line list (",
                      paste(unique(stats::na.omit(bounds$labels)),
                            collapse = ", "), ")")
           }
           times
         },
         unremoved = if (!is.null(init$unremoved_times)) {
           check_unremoved_start(init$unremoved_times, data, until,
                                 population) - origin
         })
  })

  # One chain: its random start (or the given one) is drawn from R's
  # generator after the seed. Several: each chain draws its own start, and
  # spreads the starting shape and rates, within its own stream.
  runner <- function(chain, dispersed, progress) {
    given_times <- given[[chain]]$times
    given_shape <- given[[chain]]$shape
    given_rate <- given[[chain]]$rate
    given_beta <- given[[chain]]$beta
    unremoved <- given[[chain]]$unremoved
    times <- if (!is.null(unremoved)) {
      ongoing_start(given_times, unremoved, shifted, until - origin,
                    population)
    } else if (is.null(given_times)) {
      if (is.null(bounds)) random_labelled_start(shifted, population) else
        start_within()
    } else {
      given_times
    }
    shape <- if (period == "exponential") 1 else if (!is.null(given_shape))
      given_shape else if (dispersed) dispersed_shape() else 1
    rate <- if (is.null(given_rate)) {
      labelled_start_rate(period, shape, mean(shifted - times))
    } else {
      given_rate
    }
    beta <- if (is.null(given_beta)) {
      (n - 1) / labelled_terms(times, shifted, population)$pressure
    } else {
      given_beta
    }
    setup <- list(model = "SIR", removals = as.double(shifted),
                  population = as.double(population),
                  model_list = list(period = model$family$code,
                                    priors = as.double(checked$native),
                                    priorKinds = checked$kinds),
                  options = list(moveFraction = move_fraction,
                                 updateTimes = update_infection_times,
                                 infectorMoves = infector_moves_option(),
                                 adaptUntil = as.double(run$burn_in),
                                 resume = 0))
    setup$model_list$windows <- native_bounds
    setup$model_list$removalWindows <- native_removals
    state <- list(infectionTimes = as.double(times), beta = beta,
                  rate = rate, shape = shape)
    chain <- if (is.null(until)) {
      .Call(C_labelledSIRChain, setup$removals, setup$population,
            setup$model_list, state, setup$options)
    } else ongoing_sir_chain(setup, state, until - origin, unremoved)
    setup$times <- list(origin = origin, order = data$order)
    if (verbose) progress <- verbose_progress(progress, run$iterations)
    native <- run_labelled_chain(chain, run, keep_times, progress,
                                 times = setup$times)
    if (!is.null(until)) {
      unremoved <- .Call(C_labelledOngoingUnremoved, chain)
      native$unremovedDraws <- unremoved_draw_list(unremoved$draws,
                                                   native$unremoved, origin)
      native$finalState$unremovedTimes <- unremoved$current
    }
    native$setup <- setup
    native$done <- run$iterations
    fit <- do.call(labelled_sir_chain_fit, c(list(native, run), build))
    if (verbose) print_mean_times(fit)
    fit
  }
  build <- list(layout = layout, data = data, susceptibles = susceptibles,
                origin = origin, priors = checked$priors,
                prior_set = checked$set,
                keep_times = keep_times, observed_until = until)
  fit <- sample_chains(runner, chains, model$seed, run, data)
  fit$continuation <- list(build = "labelled_sir_chain_fit", args = build,
                           keep_times = keep_times, data = data)
  fit
}

# One chain's fit from its native result.
labelled_sir_chain_fit <- function(native, run, layout, data, susceptibles,
                                   origin, priors, keep_times,
                                   prior_set = NULL, observed_until = NULL) {
  native$acceptanceRate <- native$accepted[1]
  fit <- new_contagium_fit(native, layout, run, removals = data$sorted,
                           susceptibles = susceptibles, origin = origin,
                           proposals = native$proposals[1],
                           first_kept = run$burn_in + run$thin)
  fit$engine <- "labelled"
  fit$priors <- priors
  fit$prior_set <- prior_set
  fit$observed_until <- observed_until
  fit$unremoved_draws <- native$unremovedDraws
  # In the user's case order and days already, and the same matrix as the
  # native result's (which update() extends): not a copy.
  if (keep_times) {
    fit$infection_draws <- native$infectionDraws
    fit$times_every <- keep_times
  }
  # The final state under the names of `init`, so that
  # sir_mcmc(..., init = fit$final_state) continues the run.
  state <- native$finalState
  final <- list(infection_times = state$infectionTimes + origin,
                infection_rate = state$beta)
  final[[layout$rate_name]] <- state$rate
  if (layout$period != "exponential") final$infectious_shape <- state$shape
  if (!is.null(observed_until)) {
    final$unremoved_times <- state$unremovedTimes + origin
  }
  fit$final_state <- final
  fit
}
