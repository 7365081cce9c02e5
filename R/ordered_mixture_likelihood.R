#' Log-likelihood of an SIR history with a two-component rate mixture
#'
#' Evaluates the log-likelihood of a complete SIR epidemic history (every
#' infection and removal time known) in which one of the two rates is a
#' mixture of two values with weight `weight` on the first, conditional on
#' the first infection.
#'
#' With `mix = "removal"` each infectious period follows the mixture of two
#' exponential distributions, `weight` times the one with rate `gamma[1]`
#' plus `1 - weight` times the one with rate `gamma[2]`; infections occur at
#' rate \eqn{\beta S I}{beta S I}. With `weight = 1` (or 0) this is
#' [sir_loglik()] with `gamma[1]` (or `gamma[2]`) when every removal finds
#' an infective.
#'
#' With `mix = "infection"` the infection rate is the mixture of `beta[1]`
#' and `beta[2]`: the m-th infection after the first contributes
#' \deqn{\log\left(S I \left(w \beta_1 e^{-\beta_1 U_m} + (1 - w) \beta_2
#'   e^{-\beta_2 U_m}\right)\right),}{log(S I (w beta1 exp(-beta1 U_m) +
#'   (1 - w) beta2 exp(-beta2 U_m))),}
#' with w the `weight`, S and I the counts just before it and \eqn{U_m = \sum_{l \le m}
#' Q_l / r_l}{U_m = sum over l <= m of Q_l / r_l}: \eqn{r_l}{r_l} is the
#' number of cases not yet infected just before the l-th infection after the
#' first, and \eqn{Q_l}{Q_l} the integral of \eqn{S I}{S I} from the event
#' before that infection up to the last event before the next infection.
#' Removals contribute the log of the number of infectives they find, and
#' infectious periods are exponential with rate `gamma`.
#'
#' As in [sir_loglik()], times are shifted so that the first removal is at
#' time 0, `susceptibles` counts the susceptibles after the first infection,
#' and events at equal times are scored with the counts in force just
#' before them.
#'
#' @inheritParams sir_loglik
#' @param beta Infection rate; with `mix = "infection"` the pair
#'   `c(beta1, beta2)`.
#' @param gamma Removal rate; with `mix = "removal"` the pair
#'   `c(gamma1, gamma2)`.
#' @param weight Weight of the first component, between 0 and 1.
#' @param mix Which rate is a mixture: `"infection"` or `"removal"`.
#' @return The log-likelihood, a single number (`-Inf` when some case is
#'   removed before it is infected, or when the history holds more
#'   infections than `susceptibles` allows).
#' @examples
#' inf <- c(-2, 0.5, 2)
#' rem <- c(0, 3, 4)
#' sir_loglik_mixture(inf, rem, susceptibles = 10, beta = 0.05,
#'                    gamma = c(0.2, 1), weight = 0.3, mix = "removal")
#' sir_loglik_mixture(inf, rem, susceptibles = 10, beta = c(0.02, 0.1),
#'                    gamma = 0.4, weight = 0.5, mix = "infection")
#' @export
sir_loglik_mixture <- function(infection_times, removal_times, susceptibles,
                               beta, gamma, weight,
                               mix = c("infection", "removal")) {
  mix <- match_choice(mix, c("infection", "removal"), "mix")
  h <- check_history(infection_times, removal_times)
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  check_population_size(susceptibles, length(h$removal))
  weight <- check_weight(weight, "weight")
  params <- if (mix == "infection") {
    c(weight, check_rate_pair(beta, "beta", mix),
      check_positive(gamma, "gamma"))
  } else {
    c(weight, check_positive(beta, "beta"),
      check_rate_pair(gamma, "gamma", mix))
  }
  if (impossible_history(h, susceptibles)) return(-Inf)
  n <- length(h$removal)
  scratch <- list(double(2 * n), integer(2 * n), integer(2 * n + 1),
                  integer(2 * n + 1))
  out <- if (mix == "infection") {
    pointer_call("infRateMixLkhood_SIR", params, h$infection, h$removal,
                 susceptibles, n, n, logLikelihood = double(1),
                 scratch[[1]], scratch[[2]], scratch[[3]], scratch[[4]])
  } else {
    pointer_call("remRateMixLkhood_SIR", params, h$infection, h$removal,
                 susceptibles, n, n, logLikelihood = double(1),
                 scratch[[1]], scratch[[2]], scratch[[3]], scratch[[4]])
  }
  out$logLikelihood
}

check_weight <- function(x, arg) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x < 0 || x > 1) {
    stop_arg(arg, "must be a single number between 0 and 1")
  }
  as.double(x)
}

check_rate_pair <- function(x, arg, mix) {
  if (!is.numeric(x) || length(x) != 2L || anyNA(x) || !all(is.finite(x)) ||
      any(x <= 0)) {
    stop_arg(arg, "must be a pair of positive rates when mix = \"", mix,
             "\"")
  }
  as.double(x)
}
