#' Fit an SIR epidemic model to removal times by MCMC
#'
#' Draws from the posterior distribution of the infection rate, the
#' infectious-period parameters and the unobserved infection times of a
#' general stochastic epidemic observed only through the removal times of its
#' cases (O'Neill and Roberts, 1999). New infections occur at rate
#' \eqn{\beta S I}{beta S I}; with `period = "exponential"` infectious periods
#' are exponential with rate \eqn{\gamma}{gamma} (the Markov model).
#'
#' Each iteration draws \eqn{\beta}{beta} and \eqn{\gamma}{gamma} from their
#' gamma full conditionals, moves one infection time (of cases 2 to n) by a
#' Metropolis-Hastings step and redraws the first infection time from its
#' exponential full conditional.
#'
#' Times are shifted so that the first removal is at time 0 before the
#' sampler runs, and shifted back in the result. Infection times are kept in
#' the order of the removal times: case j is infected after case j - 1.
#'
#' @section Default bounds:
#' With infection times ordered like the removals, case j (j >= 2) can only
#' be infected while an earlier case is still infectious. The last of cases
#' 1 to j - 1 to be removed is case j - 1, so infection j must come before
#' the removal of case j - 1; by default `infected_before` is that removal
#' time, and the sampler never visits an impossible history. The first
#' case's bound is its own removal time.
#'
#' @param removals Removal times of the cases, sorted in ascending order
#'   (for example days since the start of observation).
#' @param susceptibles Number of individuals susceptible at the start, not
#'   counting the initial case (119 for [abakaliki]).
#' @param period Distribution of the infectious period.
#' @param iterations Number of MCMC iterations.
#' @param burn_in Number of initial iterations to discard.
#' @param thin Keep every `thin`-th iteration after the burn-in.
#' @param priors Named list of gamma priors, each `c(shape, rate)`:
#'   `infection_rate` for \eqn{\beta}{beta} and `removal_rate` for
#'   \eqn{\gamma}{gamma} (both default `c(0.001, 0.001)`), and `theta`, a
#'   non-negative number added to the rate of the exponential draw of the
#'   first infection time (default 0).
#' @param init Named list of starting values: `infection_rate`,
#'   `removal_rate` and `infection_times` (one per case, ascending, each
#'   before its own removal and its `infected_before` bound, forming a
#'   history in which every infection after the first finds an infective).
#'   By default every case gets the same infectious period where its bounds
#'   allow, with the period that maximises the likelihood, and the rates
#'   start at their maximum-likelihood values for that history.
#' @param infected_before Upper bounds of the infection times, one per case;
#'   see the section on default bounds.
#' @param update_infection_times If `FALSE`, the infection times stay at
#'   their starting values and only the rates are sampled.
#' @param verbose If `TRUE`, print progress marks and a final table of mean
#'   infection times (in shifted time).
#' @return An object of class `contagium_fit`: a list with the chains
#'   (`chains`, a [coda::mcmc()] object with one column per parameter), the
#'   log-likelihood of each kept draw (`log_likelihood`), the mean infection
#'   time of each case (`infection_times`), the number and rate of accepted
#'   infection-time moves (`accepted`, `acceptance_rate`), the data, the run
#'   settings and the raw native result (`native`).
#' @seealso [summary.contagium_fit()], [plot.contagium_fit()],
#'   [simulate_sir()], [sir_loglik()].
#' @references O'Neill, P. D. and Roberts, G. O. (1999). Bayesian inference
#'   for partially observed stochastic epidemics. *Journal of the Royal
#'   Statistical Society A*, 162, 121--129.
#' @examples
#' set.seed(1)
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 5000, burn_in = 1000)
#' summary(fit)
#' @export
sir_mcmc <- function(removals, susceptibles, period = "exponential",
                     iterations = 100000, burn_in = 10000, thin = 10,
                     priors = list(), init = list(), infected_before = NULL,
                     update_infection_times = TRUE, verbose = FALSE) {
  removals <- check_times(removals, "removals", sorted = TRUE, min_length = 2)
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  period <- match_choice(period, "exponential", "period")
  run <- check_run_length(iterations, burn_in, thin)
  update_infection_times <- check_flag(update_infection_times,
                                       "update_infection_times")
  verbose <- check_flag(verbose, "verbose")
  layout <- sampler_layout("SIR", period)

  origin <- removals[1]
  shifted <- removals - origin
  n <- length(shifted)
  check_enough_susceptibles(susceptibles, shifted)

  bounds <- if (is.null(infected_before)) {
    c(0, shifted[-n])
  } else {
    check_times(infected_before, "infected_before")
    if (length(infected_before) != n) {
      stop_arg("infected_before", "must hold one bound per removal time (",
               n, "), not ", length(infected_before))
    }
    infected_before - origin
  }

  priors <- merge_options(priors, list(infection_rate = c(0.001, 0.001),
                                       removal_rate = c(0.001, 0.001),
                                       theta = 0), "priors")
  priors$infection_rate <- check_prior_pair(priors$infection_rate,
                                            "priors$infection_rate")
  priors$removal_rate <- check_prior_pair(priors$removal_rate,
                                          "priors$removal_rate")
  priors$theta <- check_nonnegative(priors$theta, "priors$theta")

  init <- merge_options(init, list(infection_rate = NULL, removal_rate = NULL,
                                   infection_times = NULL), "init")
  if (is.null(init$infection_times)) {
    start <- default_sir_start(shifted, bounds, susceptibles)
    if (is.null(start)) {
      stop_arg("infected_before", "leaves no room for a starting history; ",
               "give `init$infection_times`")
    }
    times <- start$times
    rates <- start$rates
  } else {
    times <- check_start_times(init$infection_times - origin, shifted, bounds,
                               "init$infection_times")
    rates <- profile_rates(times, shifted, susceptibles)
  }
  removal_rate <- if (is.null(init$removal_rate)) {
    rates[["gamma"]]
  } else {
    check_positive(init$removal_rate, "init$removal_rate")
  }
  infection_rate <- if (is.null(init$infection_rate)) {
    rates[["beta"]]
  } else {
    check_positive(init$infection_rate, "init$infection_rate")
  }

  settings <- list(verbose = as.integer(verbose),
                   missingInfectionTimes = as.integer(update_infection_times),
                   infectedBeforeDay = as.double(bounds),
                   minimumLikelyInfectionTime = as.double(min(times) - 1),
                   initialInfected = 1L)
  native_priors <- stats::setNames(
    list(priors$infection_rate, priors$removal_rate, priors$theta),
    layout$priors[c("infection_rate", "removal_rate", "theta")])
  native_init <- list(infectionTimes = as.double(times),
                      infectionRate = infection_rate,
                      removalRate = removal_rate)
  native <- run_sampler(layout, shifted, susceptibles, settings,
                        native_priors, native_init, run$iterations,
                        run$burn_in, run$thin)
  new_contagium_fit(native, layout, run, removals = removals,
                    susceptibles = susceptibles, origin = origin,
                    proposals = if (update_infection_times) run$iterations else 0)
}

# After the first infection, the other n - 1 infections (n - z of them when
# z cases are removed at time 0) each take a susceptible.
check_enough_susceptibles <- function(susceptibles, shifted) {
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
