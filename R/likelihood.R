#' Log-likelihood of a complete SIR epidemic history
#'
#' Evaluates the log-likelihood of an SIR history in which every infection
#' and removal time is known, conditional on the first infection: infections
#' at rate \eqn{\beta S I}{beta S I}, and infectious periods that are
#' exponential with rate \eqn{\gamma}{gamma}, gamma with shape `shape` and
#' rate `gamma`, or Weibull with shape `shape` and survival function
#' \eqn{\exp(-\gamma d^a)}{exp(-gamma d^a)} (the \eqn{\theta}{theta} of
#' [sir_mcmc()] and the `rate` of [simulate_sir()]). With `shape = 1` the
#' gamma and Weibull values equal the exponential one.
#'
#' Times are shifted so that the first removal is at time 0, as in
#' [sir_mcmc()], so `susceptibles` has the same meaning in both: the number
#' of susceptibles after the first infection. Events at equal times are
#' scored with the counts in force just before them.
#'
#' @section Labelled histories:
#' With `labelled = TRUE` the value is that of the labelled history the
#' default engine of [sir_mcmc()] samples: each case's infection belongs to
#' its own removal, the infection times need not be ordered like the
#' removals, and the earliest infection is the index case. It is
#' \deqn{(n - 1) \log\beta + \sum_{j \ne k_0} \log c_j - \beta P +
#'   \sum_j \log f(R_j - I_j),}{(n - 1) log(beta) + sum over j != k0 of
#'   log(c_j) - beta P + sum_j log f(R_j - I_j),}
#' where \eqn{c_j} is the number of infectives just before infection
#' \eqn{j}, \eqn{P} the integral of \eqn{S(t) I(t)} over time, the
#' population has `susceptibles + 1` individuals, and \eqn{f} is the
#' period density; `-Inf` when some infection other than the earliest finds
#' no infective. Unlike the default form it has no factor for the number
#' of susceptibles at each infection (a constant) nor for the number of
#' infectives at each removal (which infective is removed is known here).
#'
#' @param infection_times,removal_times Infection and removal time of each
#'   case, element j of both belonging to the same case.
#' @param susceptibles Number of susceptibles, not counting the initial case.
#' @param beta Infection rate.
#' @param gamma Second parameter of the infectious period: the removal rate
#'   (exponential), the rate (gamma) or the multiplier \eqn{\theta}{theta}
#'   (Weibull).
#' @param period Distribution of the infectious period: `"exponential"`,
#'   `"gamma"` or `"weibull"`.
#' @param shape Shape of a gamma or Weibull period; not used for
#'   exponential periods.
#' @param labelled If `TRUE`, the log-likelihood of the labelled history
#'   (see the section above); the infection times may then be in any order.
#' @param onset,onset_window,infection_window With `labelled = TRUE`, what
#'   a line list says of each case (see [line_list]): vectors of one time
#'   per case (`NA` where nothing is known), a window a list of two such
#'   vectors (earliest, latest). They restrict the support: a history
#'   outside them has log-likelihood `-Inf`.
#' @return The log-likelihood, a single number (`-Inf` when some case is
#'   removed before it is infected, when the history holds more
#'   infections than `susceptibles` allows, or when it leaves a window).
#' @examples
#' sir_loglik(c(-1, 3), c(0, 5), susceptibles = 10, beta = 0.05, gamma = 0.3)
#' sir_loglik(c(-1, 3), c(0, 5), susceptibles = 10, beta = 0.05, gamma = 0.6,
#'            period = "gamma", shape = 2)
#' # The labelled history: case 2 infected first, by nobody
#' sir_loglik(c(1, -2), c(4, 3), susceptibles = 10, beta = 0.05, gamma = 0.3,
#'            labelled = TRUE)
#' @export
sir_loglik <- function(infection_times, removal_times, susceptibles, beta,
                       gamma, period = c("exponential", "gamma", "weibull"),
                       shape = 1, labelled = FALSE, onset = NULL,
                       onset_window = NULL, infection_window = NULL) {
  h <- check_history(infection_times, removal_times)
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  check_population_size(susceptibles, length(h$removal))
  period <- match_choice(period, c("exponential", "gamma", "weibull"),
                         "period")
  layout <- sampler_layout("SIR", period)
  beta <- check_positive(beta, "beta")
  gamma <- check_positive(gamma, "gamma")
  if (period != "exponential") shape <- check_positive(shape, "shape")
  labelled <- check_flag(labelled, "labelled")
  windows <- loglik_windows(removal_times, onset, onset_window,
                            infection_window, "SIR", labelled)
  if (labelled) {
    if (any(h$removal <= h$infection)) return(-Inf)
    if (!is.null(windows) &&
        !within_windows(as.double(infection_times), windows$onset)) {
      return(-Inf)
    }
    if (susceptibles + 1 < length(h$removal)) {
      stop_arg("susceptibles", "(", susceptibles, ") is fewer than the ",
               length(h$removal) - 1, " infections after the first")
    }
    return(labelled_terms(h$infection, h$removal, susceptibles + 1,
                          c(beta, gamma, shape),
                          period_family(period)$code)$log_likelihood)
  }
  parameters <- layout$likelihood_parameters(beta, gamma, shape)
  if (impossible_history(h, susceptibles)) return(-Inf)
  n <- length(h$removal)
  layout$likelihood(as.double(parameters), h$infection, h$removal,
                    susceptibles, n, n, logLikelihood = double(1),
                    double(2 * n), integer(2 * n), integer(2 * n + 1),
                    integer(2 * n + 1))$logLikelihood
}

#' Is an epidemic history possible?
#'
#' A history is possible when every case is infected no later than it is
#' removed (for SEIR: infected, then infectious, then removed) and every
#' infection after the first finds at least one infective present. Events at
#' equal times are judged with the counts in force just before them.
#'
#' @inheritParams sir_loglik
#' @param latency_times Time at which each case's latent period ends and it
#'   becomes infectious.
#' @return `TRUE` or `FALSE`.
#' @examples
#' is_feasible_sir(c(0, 1), c(2, 3))
#' is_feasible_sir(c(0, 3), c(2, 4)) # the second infection finds no infective
#' @export
is_feasible_sir <- function(infection_times, removal_times) {
  h <- check_history(infection_times, removal_times)
  all(h$infection <= h$removal) && feasible_sir(h$infection, h$removal)
}

#' @rdname is_feasible_sir
#' @export
is_feasible_seir <- function(infection_times, latency_times, removal_times) {
  h <- check_history(infection_times, removal_times)
  latency <- check_times(latency_times, "latency_times")
  if (length(latency) != length(h$removal)) {
    stop_arg("latency_times", "must have the same length as `removal_times`")
  }
  latency <- latency - h$origin
  all(h$infection <= latency & latency <= h$removal) &&
    .Call(C_feasible_SEIR, h$infection, latency, h$removal,
          length(h$removal))
}

# Histories whose likelihood is 0 although the native terms would give NaN
# (negative counts on the timeline): a case removed before it is infected
# (SEIR: a latent or infectious period below 0), or more infections than
# the population holds. After the first infection the other n - 1 each take
# a susceptible from the susceptibles + z counted at the start, z being the
# cases removed at time 0.
impossible_history <- function(h, susceptibles, latency = NULL) {
  n <- length(h$removal)
  if (susceptibles < n - sum(h$removal == 0)) return(TRUE)
  if (is.null(latency)) return(any(h$removal < h$infection))
  any(latency < h$infection) || any(h$removal < latency)
}

feasible_sir <- function(infection, removal) {
  .Call(C_feasible_SIR, as.double(infection), as.double(removal),
        length(removal))
}

# Paired infection and removal times, shifted so the first removal is at 0.
check_history <- function(infection_times, removal_times) {
  removal <- check_times(removal_times, "removal_times")
  infection <- check_times(infection_times, "infection_times")
  if (length(infection) != length(removal)) {
    stop_arg("infection_times", "must have the same length as ",
             "`removal_times` (", length(removal), "), not ",
             length(infection))
  }
  origin <- min(removal)
  list(infection = infection - origin, removal = removal - origin,
       origin = origin)
}

#' Log-likelihood of a complete SEIR epidemic history
#'
#' Evaluates the log-likelihood of an SEIR history in which every infection,
#' end of latency and removal time is known, conditional on the first
#' infection: infections at rate \eqn{\beta S I}{beta S I}, exponential
#' latent periods with rate \eqn{\delta}{delta} and exponential infectious
#' periods with rate \eqn{\gamma}{gamma}.
#'
#' Times are shifted so that the first removal is at time 0, as in
#' [sir_loglik()] and [seir_mcmc()], so `susceptibles` is the number of
#' susceptibles after the first infection. Events at equal times are scored
#' with the counts in force just before them.
#'
#' @inheritParams sir_loglik
#' @param latency_times Time at which each case's latent period ends and it
#'   becomes infectious.
#' With `labelled = TRUE` the history is scored as the labelled engine of
#' [seir_mcmc()] sees it (see [labelled_seir_loglik()]): each case keeps its
#' own times, any latent and infectious family may be used, and only
#' infections carry counts.
#'
#' @param delta Latency rate (the reciprocal of the mean latent period).
#' @param labelled If `TRUE`, the likelihood of the labelled history, with
#'   the arguments of [labelled_seir_loglik()] (`latent`, `period`,
#'   `shape`) passed through `...`.
#' @param ... With `labelled = TRUE`, passed to [labelled_seir_loglik()].
#' @return The log-likelihood, a single number (`-Inf` when some latent or
#'   infectious period is negative, or when the history holds more
#'   infections than `susceptibles` allows).
#' @examples
#' seir_loglik(-2, -1, 0, susceptibles = 3, beta = 0.2, delta = 1,
#'             gamma = 0.5) # log(0.5) - 2.1
#' seir_loglik(c(-2, -0.5), c(-1, 0.5), c(0, 2), susceptibles = 3,
#'             beta = 0.2, delta = 1, gamma = 0.5, labelled = TRUE)
#' @export
seir_loglik <- function(infection_times, latency_times, removal_times,
                        susceptibles, beta, delta, gamma, labelled = FALSE,
                        ...) {
  if (check_flag(labelled, "labelled")) {
    return(labelled_seir_loglik(infection_times, latency_times,
                                removal_times, susceptibles, beta,
                                delta = delta, gamma = gamma, ...))
  }
  h <- check_history(infection_times, removal_times)
  latency <- check_times(latency_times, "latency_times")
  if (length(latency) != length(h$removal)) {
    stop_arg("latency_times", "must have the same length as ",
             "`removal_times` (", length(h$removal), "), not ",
             length(latency))
  }
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  check_population_size(susceptibles, length(h$removal))
  rates <- c(check_positive(beta, "beta"), check_positive(delta, "delta"),
             check_positive(gamma, "gamma"))
  if (impossible_history(h, susceptibles, latency - h$origin)) return(-Inf)
  n <- length(h$removal)
  pointer_call("expLkhood_SEIR", rates, h$infection, latency - h$origin,
               h$removal, susceptibles, n, n, logLikelihood = double(1),
               double(3 * n), integer(3 * n), integer(3 * n + 1),
               integer(3 * n + 1), integer(3 * n + 1))$logLikelihood
}
