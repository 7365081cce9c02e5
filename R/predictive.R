#' Simulate epidemics from the posterior of a fit
#'
#' Draws epidemics from the posterior predictive distribution of a fit:
#' each simulation takes one kept posterior draw of the parameters (drawn
#' at random among all kept draws, of every chain) and runs the fitted model
#' with them from the start, exactly as [simulate_sir()] and
#' [simulate_seir()] do: one initial case infected at time 0, the fit's
#' number of susceptibles, the fit's own infectious-period distribution and,
#' for SEIR fits, its own latent-period model (with the drawn latent rate
#' where it is estimated).
#'
#' Like the data, which are seen from their first removal on, every
#' simulated epidemic is shifted in time so that its first removal falls on
#' the observed first removal; its other times keep their distances to it.
#'
#' The data are an outbreak that took off: the first case infected at least
#' one more. Many posterior draws give a good chance that the first case
#' infects nobody (on Abakaliki more than half of the unconditioned
#' simulations are a single case), and a predictive band dominated by such
#' non-starters says little about the observed curve. So by default
#' (`take_off = TRUE`) the simulations are conditioned on taking off: one
#' whose epidemic has fewer than `min_cases` cases (2 unless given, the
#' first case infecting at least one other) is run again with the same
#' parameter draw, up to `max_tries` times. The share of runs that died out
#' below `min_cases` is kept in the attribute `died_out` and printed by
#' `plot(fit, which = "predictive")`. `take_off = FALSE` keeps every run,
#' so that minor outbreaks appear in the proportion the model gives them.
#'
#' @param object A `contagium_fit` from [sir_mcmc()] or [seir_mcmc()].
#' @param nsim Number of epidemics to simulate. Requests whose result
#'   would need more memory than
#'   `getOption("contagium.max_chain_memory", 8e9)` bytes are refused
#'   before anything is drawn; progress is reported through \pkg{progressr},
#'   one step per epidemic, as for [sir_mcmc()].
#' @param seed `NULL` (the default) uses the random number generator as it
#'   is; a single whole number calls [set.seed()] first and restores the
#'   generator's previous state afterwards, so that the same `seed` gives
#'   the same simulations.
#' @param take_off If `TRUE` (the default), condition each simulation on an
#'   outbreak of at least `min_cases` cases; if `FALSE`, keep every run.
#' @param min_cases Smallest number of cases of a simulated epidemic when
#'   `take_off = TRUE`: by default 2 (the first case infects at least one
#'   more); any number up to the population, for example the observed
#'   number of cases divided by two.
#' @param max_tries Number of runs per simulation allowed to reach
#'   `min_cases`.
#' @param ... Nothing: other arguments are errors.
#' @return A data frame with one row per simulated case, in order of
#'   removal within each simulation: `simulation` (1 to `nsim`), `draw`
#'   (the row of `as.matrix(fit$chains)`, the kept draws of every chain one
#'   after the other, that it used), `case` (1 to the size
#'   of that epidemic), `infection`, for SEIR fits `latency` (end of the
#'   latent period), and `removal`, in the units of the data: `Date` or
#'   `POSIXct` for removals given as dates. The
#'   attribute `parameters` holds the parameters of each simulation (a data
#'   frame with `simulation`, `draw` and one column per parameter),
#'   `observed` the observed removal times (sorted, in the units of the
#'   data), `died_out` the share of runs that stopped below `min_cases`
#'   (0 with `take_off = FALSE`), `min_cases` the size conditioned on, and
#'   `seed` the seed and generator kinds used (as in [stats::simulate()]).
#' @seealso [plot.contagium_fit()] with `which = "predictive"`, which draws
#'   these simulations against the data.
#' @examples
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 3000, burn_in = 500, seed = 1)
#' sims <- simulate(fit, nsim = 50, seed = 2)
#' head(sims)
#' # Final sizes of the simulated epidemics against the observed 30 cases
#' table(cut(tabulate(sims$simulation), c(0, 5, 20, 40, 80, 120)))
#' attr(sims, "died_out")
#' # Every run, minor outbreaks included
#' all_runs <- simulate(fit, nsim = 50, seed = 2, take_off = FALSE)
#' mean(tabulate(all_runs$simulation) == 1)
#' @importFrom stats simulate
#' @export
simulate.contagium_fit <- function(object, nsim = 200, seed = NULL,
                                   take_off = TRUE, min_cases = NULL,
                                   max_tries = 1000, ...) {
  reject_unknown_arguments(list(...), "simulate()",
                           c("nsim", "seed", "take_off", "min_cases",
                             "max_tries"))
  nsim <- check_whole(nsim, "nsim", min = 1)
  take_off <- check_flag(take_off, "take_off")
  if (!take_off && !is.null(min_cases)) {
    stop_arg("min_cases", "conditions on taking off, which ",
             "`take_off = FALSE` turns off: give one of them")
  }
  min_cases <- if (is.null(min_cases)) {
    if (take_off) 2L else 1L
  } else {
    check_whole(min_cases, "min_cases", min = 1)
  }
  max_tries <- check_whole(max_tries, "max_tries", min = 1)
  if (min_cases > object$susceptibles + 1) {
    stop_arg(if (take_off && min_cases == 2L) "take_off" else "min_cases",
             "asks for outbreaks of at least ", min_cases, " cases, more ",
             "than the population (", object$susceptibles + 1, ")",
             if (take_off) "; `take_off = FALSE` keeps every run")
  }
  if (!is.null(seed)) {
    seed <- check_whole(seed, "seed", min = -.Machine$integer.max)
  }
  # Each simulation is a data frame of about as many cases as were
  # observed, five or six columns of 8 bytes each.
  cases <- length(object$removals)
  check_result_memory(nsim * max(cases, 1) * 8 * 6, "nsim", nsim,
                      "simulated epidemics")
  draws <- parameter_draws(object)
  simulators <- predictive_model(object)
  old_state <- saved_rng_state()
  if (is.null(seed)) {
    rng_state <- old_state
  } else {
    on.exit(assign(".Random.seed", old_state, envir = globalenv()))
    set.seed(seed)
    rng_state <- structure(seed, kind = as.list(RNGkind()))
  }

  picked <- sample.int(nrow(draws), nsim, replace = TRUE)
  first_removal <- removal_days(object)[1]
  progress <- chain_progress(nsim, environment())
  clock <- fit_clock(object)
  tries <- integer(nsim)
  outbreak <- function(parameters) {
    simulate_outbreak(object$susceptibles, parameters[["beta"]],
                      simulators$period(parameters),
                      simulators$latent(parameters))
  }
  if (!is.null(object$groups)) {
    membership <- group_membership(object$groups)
    rates <- c("beta", paste0("beta_", names(object$groups$layers)))
    outbreak <- function(parameters) {
      simulate_grouped_outbreak(membership, parameters[rates],
                                simulators$period(parameters),
                                simulators$latent(parameters))
    }
  }
  epidemics <- lapply(seq_len(nsim), function(i) {
    progress(1)
    parameters <- draws[picked[i], ]
    history <- simulate_until(min_cases, max_tries,
                              function() outbreak(parameters))
    tries[i] <<- history$tries
    order <- order(history$removal)
    shift <- first_removal - history$removal[order[1]]
    columns <- list(simulation = i, draw = picked[i],
                    case = seq_along(order),
                    infection = clock$from_days(history$infection[order] +
                                                  shift))
    if (object$model == "SEIR") {
      columns$latency <- clock$from_days(history$latency[order] + shift)
    }
    columns$removal <- clock$from_days(history$removal[order] + shift)
    as.data.frame(columns)
  })
  result <- do.call(rbind, epidemics)
  attr(result, "parameters") <- data.frame(simulation = seq_len(nsim),
                                           draw = picked,
                                           draws[picked, , drop = FALSE],
                                           row.names = NULL)
  attr(result, "observed") <- clock$from_days(removal_days(object))
  attr(result, "died_out") <- 1 - nsim / sum(tries)
  attr(result, "min_cases") <- min_cases
  attr(result, "seed") <- rng_state
  result
}

# Kept draws of the parameters, every chain stacked: one row per draw and
# one column per parameter. Every function that reads a fit's draws goes
# through here, whatever the number of chains.
parameter_draws <- function(fit) {
  as.matrix(fit$chains)
}

# The observed removal times in ascending order, as numbers (days for
# removals given as dates).
removal_days <- function(fit) {
  sort(as.double(fit_clock(fit)$to_days(fit$removals)))
}

# How the fit's times map to days and back (numbers as they are for fits
# that do not record it).
fit_clock <- function(fit) {
  if (is.null(fit$clock)) time_clock(0, "removals") else fit$clock
}

# Samplers of one case's infectious and latent periods given a row of
# parameter draws, for the model of the fit.
predictive_model <- function(fit) {
  period <- function(p) {
    switch(fit$period,
      exponential = period_sampler("exponential", p[["gamma"]], 1),
      gamma = , weibull = period_sampler(fit$period, p[["theta"]],
                                         p[["shape"]])
    )
  }
  latent <- function(p) function() 0
  if (fit$model == "SEIR") latent <- latent_sampler(fit$latent)
  list(period = period, latent = latent)
}

# A latent-period sampler for a row of parameter draws: the known latent
# model, or the drawn latent parameters where the fit estimates them.
latent_sampler <- function(latent) {
  known <- !is.null(latent$mean)
  switch(latent$family,
    fixed = function(p) {
      m <- latent$mean
      function() m
    },
    exponential = function(p) {
      rate <- if (known) 1 / latent$mean else p[["delta"]]
      function() stats::rexp(1, rate)
    },
    gamma = function(p) {
      shape <- if (known) latent$shape else p[["latent_shape"]]
      rate <- if (known) latent$rate else p[["delta"]]
      function() stats::rgamma(1, shape, rate)
    },
    stop("no simulator for latent periods of family '", latent$family, "'",
         call. = FALSE)
  )
}

# R's generator state before a seeded run, so that it can be restored: as
# stats::simulate() does, a given seed leaves the user's stream untouched.
saved_rng_state <- function() {
  if (!exists(".Random.seed", envir = globalenv(), inherits = FALSE)) {
    stats::runif(1)
  }
  get(".Random.seed", envir = globalenv())
}
