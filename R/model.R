# The model of one fit: every argument of sir_mcmc() and seir_mcmc()
# checked once, here, and gathered into one object that the engines read.
# Adding an argument means checking it in epidemic_model(), storing it in
# the model and reading it in the engine that uses it; the fitting
# functions only build the model and hand it on (fit_model()).
#
# Fields: `kind` ("SIR" or "SEIR"), `engine`, `data` (removal_data()),
# `susceptibles`, `period` (a name of period_families) and `family` (its
# entry), `latent` (SEIR: a checked contagium_latent), `run` (iterations,
# burn_in, thin), `seed`, `chains`, `verbose`, `update_infection_times`
# (SIR), `shape_sampler`, `keep_times` (labelled: 0, 1 or every k-th kept
# draw), `move_fraction`, `priors` (resolved for the engine: see
# model_priors()), `init` (as given; the engines check it against the
# starting history they build) and `options` (the ordered engine's own
# settings: bounds and the first case's draw) and `observed_until` (SIR,
# labelled: the end of observation in days, or NULL for a complete
# outbreak) and `windows` (labelled:
# what a line list says of each case, see line_list_windows(), or NULL).

engine_choices <- c("labelled", "ordered")

# The run lengths each engine takes when the user leaves them NULL. A
# labelled SEIR fit that estimates its latent distribution runs longer:
# its chains cross the ridge between the latent and infectious periods
# slowly, since along it the cases' infectors must change.
engine_run_defaults <- function(engine, latent_estimated = FALSE) {
  if (engine == "labelled" && latent_estimated) {
    return(labelled_estimated_latent_run_defaults)
  }
  switch(engine, labelled = labelled_run_defaults,
         ordered = ordered_run_defaults)
}

# Arguments that only one engine reads, with the value that means "not
# given": a value other than that one, given to the other engine, is an
# error naming the argument and the engine it belongs to.
engine_only_arguments <- list(
  keep_times = list(engine = "labelled", unset = function(x) {
    is.null(x) || identical(x, FALSE)
  }),
  move_fraction = list(engine = "labelled", unset = function(x) {
    is.numeric(x) && length(x) == 1L && !is.na(x) && x == 1
  }),
  shape_sampler = list(engine = "ordered",
                       unset = function(x) identical(x, "slice")),
  infected_before = list(engine = "ordered", unset = is.null),
  infectious_period = list(engine = "ordered", unset = function(x) {
    is.numeric(x) && identical(as.double(x), c(0, Inf))
  }),
  min_latent_period = list(engine = "ordered", unset = function(x) {
    is.numeric(x) && length(x) == 1L && !is.na(x) && x == 0
  }),
  earliest_infection = list(engine = "ordered", unset = is.null),
  observed_until = list(engine = "labelled", unset = is.null),
  update_first = list(engine = "ordered", unset = is.null)
)

check_engine_arguments <- function(engine, given) {
  for (name in names(given)) {
    entry <- engine_only_arguments[[name]]
    if (entry$engine == engine || entry$unset(given[[name]])) next
    if (name == "shape_sampler") {
      stop_arg("shape_sampler", "\"", given[[name]], "\" is available with ",
               "engine = \"ordered\" only")
    }
    stop_arg(name, "applies to engine = \"", entry$engine, "\" only",
             if (entry$engine == "ordered") ": the labelled engine needs no ",
             if (entry$engine == "ordered") "bounds and moves every case")
  }
}

epidemic_model <- function(kind, removals, susceptibles, period, engine,
                           latent = NULL, shape_sampler = "slice",
                           iterations = NULL, burn_in = NULL, thin = NULL,
                           priors = list(), init = list(), seed = NULL,
                           chains = 4, keep_times = NULL, move_fraction = 1,
                           verbose = FALSE, update_infection_times = TRUE,
                           removal_column = "removal", ordered = list(),
                           observed_until = NULL, line_list = list()) {
  engine <- match_choice(engine, engine_choices, "engine")
  labelled <- engine == "labelled"
  data <- removal_data(removals, removal_column,
                       min_length = if (kind == "SEIR" && !labelled) 3 else 2)
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  check_removal_scale(data, susceptibles)
  period <- match_choice(period, period_choices, "period")
  shape_sampler <- match_choice(shape_sampler, c("slice", "arms"),
                                "shape_sampler")
  check_engine_arguments(engine, c(list(keep_times = keep_times,
                                        move_fraction = move_fraction,
                                        shape_sampler = shape_sampler,
                                        observed_until = observed_until),
                                   ordered))
  if (kind == "SEIR") {
    latent <- check_latent(latent)
    if (!labelled && latent$family == "gamma") {
      stop_arg("latent", "latent_gamma() needs the labelled engine, ",
               "`engine = \"labelled\"`")
    }
  }
  latent_estimated <- kind == "SEIR" && latent$family != "fixed" &&
    is.null(latent$mean)
  run <- check_run_length(iterations, burn_in, thin,
                          engine_run_defaults(engine, latent_estimated))
  # A labelled run keeps floor((iterations - burn_in) / thin) draws.
  if (labelled && run$thin > run$iterations - run$burn_in) {
    stop_arg("thin", "(", run$thin, ") must not exceed `iterations` - ",
             "`burn_in` (", run$iterations - run$burn_in, ") so that some ",
             "draws are kept")
  }
  update_infection_times <- check_flag(update_infection_times,
                                       "update_infection_times")
  verbose <- check_flag(verbose, "verbose")
  seed <- check_seed(seed)
  chains <- check_whole(chains, "chains", min = 1)
  n <- length(data$sorted)
  if (labelled) {
    move_fraction <- check_move_fraction(move_fraction)
    per_case <- if (kind == "SEIR") 2 else 1
    keep_times <- resolve_keep_times(keep_times, n, run, chains,
                                     times_per_case = per_case)
    check_run_memory(run, chains, n, per_case, keep_times)
    if (kind == "SEIR") check_kept_values(run, n, keep_times)
    if (susceptibles + 1 < n) {
      stop_arg("susceptibles", "(", susceptibles, ") is fewer than the ",
               n - 1, " infections after the first that the removal times ",
               "imply")
    }
  } else {
    check_run_memory(run, chains)
    keep_times <- 0
  }
  model <- structure(list(
    kind = kind, engine = engine, data = data, susceptibles = susceptibles,
    period = period, family = period_family(period), latent = latent,
    run = run, seed = seed, chains = chains, verbose = verbose,
    update_infection_times = update_infection_times,
    shape_sampler = shape_sampler, keep_times = keep_times,
    move_fraction = move_fraction, init = init,
    observed_until = check_observed_until(observed_until, data)
  ), class = "contagium_model")
  # What a line list says beyond the removals (R/line_list.R): windows
  # of the labelled engines.
  model$windows <- do.call(line_list_windows,
                           c(list(removals, data), line_list,
                             list(model = kind)))
  if (!labelled) refuse_line_list_ordered(model$windows)
  model$options <- if (labelled) list() else
    switch(kind, SIR = ordered_sir_options(model, ordered),
           SEIR = ordered_seir_options(model, ordered))
  model$priors <- model_priors(model, priors)
  model
}

# The labelled SEIR engine counts its kept values in R's integers.
check_kept_values <- function(run, n, keep_times) {
  kept <- floor((run$iterations - run$burn_in) / run$thin)
  if (kept * (6 + if (keep_times) 2 * n / keep_times else 0) > 2^31 - 1) {
    stop_arg("thin", "keeps ", kept, " draws", if (keep_times)
      " with their times", ", too many to hold; thin more or keep fewer ",
      "iterations")
  }
}

# The priors of a model in the form its engine reads: the labelled
# engines' resolved set (see R/priors.R), the ordered samplers' gamma
# pairs by native key.
model_priors <- function(model, priors) {
  if (model$engine == "labelled") {
    return(switch(model$kind,
      SIR = labelled_priors(model$period, priors),
      SEIR = labelled_seir_priors(priors, labelled_seir_model(model$latent,
                                                              model$period))))
  }
  switch(model$kind,
    SIR = ordered_sir_priors(model, priors),
    SEIR = ordered_seir_priors(model, priors))
}

# Runs the model's engine: every chain, gathered into one contagium_fit.
fit_model <- function(model) {
  fit <- switch(paste(model$engine, model$kind),
    "labelled SIR" = labelled_sir_fit(model),
    "labelled SEIR" = labelled_seir_mcmc(model),
    "ordered SIR" = ordered_sir_fit(model),
    "ordered SEIR" = ordered_seir_fit(model))
  fit
}
