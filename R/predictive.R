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
#' No other conditioning is applied by default, so minor outbreaks appear
#' in the proportion the model gives them. With `min_cases = m`, a
#' simulation whose epidemic has fewer than `m` cases is run again with the
#' same parameter draw, up to `max_tries` times: the replicates are then
#' conditioned on an outbreak of at least `m` cases given the parameters.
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
#' @param min_cases Smallest number of cases of a simulated epidemic; see
#'   Details.
#' @param max_tries Number of runs per simulation allowed to reach
#'   `min_cases`.
#' @param ... Ignored.
#' @return A data frame with one row per simulated case, in order of
#'   removal within each simulation: `simulation` (1 to `nsim`), `draw`
#'   (the row of `as.matrix(fit$chains)`, the kept draws of every chain one
#'   after the other, that it used), `case` (1 to the size
#'   of that epidemic), `infection`, for SEIR fits `latency` (end of the
#'   latent period), and `removal`, in the time units of the data (days for
#'   removals given as dates). The
#'   attribute `parameters` holds the parameters of each simulation (a data
#'   frame with `simulation`, `draw` and one column per parameter),
#'   `observed` the observed removal times and `seed` the seed and
#'   generator kinds used (as in [stats::simulate()]).
#' @seealso [plot.contagium_fit()] with `which = "predictive"`, which draws
#'   these simulations against the data.
#' @examples
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 3000, burn_in = 500, seed = 1)
#' sims <- simulate(fit, nsim = 50, seed = 2)
#' head(sims)
#' # Final sizes of the simulated epidemics against the observed 30 cases
#' table(cut(tabulate(sims$simulation), c(0, 5, 20, 40, 80, 120)))
#' @importFrom stats simulate
#' @export
simulate.contagium_fit <- function(object, nsim = 200, seed = NULL,
                                   min_cases = 1, max_tries = 1000, ...) {
  nsim <- check_whole(nsim, "nsim", min = 1)
  min_cases <- check_whole(min_cases, "min_cases", min = 1)
  max_tries <- check_whole(max_tries, "max_tries", min = 1)
  if (min_cases > object$susceptibles + 1) {
    stop_arg("min_cases", "(", min_cases, ") exceeds the population (",
             object$susceptibles + 1, ")")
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
  epidemics <- lapply(seq_len(nsim), function(i) {
    progress(1)
    parameters <- draws[picked[i], ]
    history <- simulate_until(min_cases, max_tries, function()
      simulate_outbreak(object$susceptibles, parameters[["beta"]],
                        simulators$period(parameters),
                        simulators$latent(parameters)))
    order <- order(history$removal)
    shift <- first_removal - history$removal[order[1]]
    columns <- list(simulation = i, draw = picked[i],
                    case = seq_along(order),
                    infection = history$infection[order] + shift)
    if (object$model == "SEIR") {
      columns$latency <- history$latency[order] + shift
    }
    columns$removal <- history$removal[order] + shift
    as.data.frame(columns)
  })
  result <- do.call(rbind, epidemics)
  attr(result, "parameters") <- data.frame(simulation = seq_len(nsim),
                                           draw = picked,
                                           draws[picked, , drop = FALSE],
                                           row.names = NULL)
  attr(result, "observed") <- removal_days(object)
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
  removals <- fit$removals
  if (!is.null(fit$clock)) removals <- fit$clock$to_days(removals)
  sort(as.double(removals))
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
