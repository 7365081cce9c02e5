#' Log-likelihood of a labelled SEIR history
#'
#' The complete-data log-likelihood the labelled engine of [seir_mcmc()]
#' samples from. Each case keeps its own infection time \eqn{I_j}, end of
#' latency (onset of infectiousness) \eqn{M_j} and removal time \eqn{R_j},
#' in that order. The earliest infection is the index case: it carries no
#' count factor, and its time no prior. With \eqn{N} = `susceptibles` + 1
#' individuals,
#' \deqn{\log L = (n - 1) \log\beta + \sum_{j \ne index} \log c_j -
#'   \beta P + \sum_j [\log f_L(M_j - I_j) + \log f_I(R_j - M_j)],}{log L =
#'   (n - 1) log(beta) + sum_{j != index} log(c_j) - beta P +
#'   sum_j [log f_L(M_j - I_j) + log f_I(R_j - M_j)],}
#' where \eqn{c_j} is the number of cases infectious just before
#' \eqn{I_j} (exposed cases do not infect), and the infection pressure
#' \eqn{P} sums, over every case \eqn{i} and all \eqn{N} individuals
#' \eqn{k}, the time \eqn{i} is infectious while \eqn{k} is still
#' susceptible: \eqn{\min(R_i, I_k) - \min(M_i, I_k)}{min(R_i, I_k) -
#' min(M_i, I_k)}, with \eqn{I_k = \infty}{I_k = Inf} for the
#' \eqn{N - n} never infected. \eqn{f_L} and \eqn{f_I} are the latent and
#' infectious densities; a fixed latent period has none (every latent
#' period must then have its length).
#'
#' @inheritParams seir_loglik
#' @param delta Rate of exponential latent periods, when `latent` is not
#'   given.
#' @param gamma Second parameter of the infectious period, as in
#'   [sir_loglik()]: the rate (exponential, gamma) or the multiplier
#'   \eqn{\theta}{theta} of \eqn{d^a} in the log survival (Weibull).
#' @param latent The latent period with known parameters:
#'   `latent_exponential(mean = m)`, `latent_fixed(m)` or
#'   `latent_gamma(shape, rate)`. By default exponential with rate `delta`.
#' @param period,shape The infectious period's family and shape, as in
#'   [sir_loglik()].
#' @param onset,onset_window,infection_window What a line list says of each
#'   case (see [line_list]), as in [sir_loglik()]: `onset` and
#'   `onset_window` bound the latency times, `infection_window` the
#'   infection times; a history outside them has log-likelihood `-Inf`.
#' @return The log-likelihood, a single number: `-Inf` for an impossible
#'   history (a period out of order, an infection after the first that finds
#'   no infectious case, a latent period other than a fixed length, a time
#'   outside its window).
#' @examples
#' # Case 1 is infectious from -1 to 0 and infects case 2 at -0.5.
#' labelled_seir_loglik(c(-2, -0.5), c(-1, 0.5), c(0, 2), susceptibles = 3,
#'                      beta = 0.2, delta = 1, gamma = 0.5)
#' labelled_seir_loglik(c(-2, -0.5), c(-1, 0.5), c(0, 2), susceptibles = 3,
#'                      beta = 0.2, gamma = 0.5, latent = latent_fixed(1),
#'                      period = "weibull", shape = 2)
#' @export
labelled_seir_loglik <- function(infection_times, latency_times,
                                 removal_times, susceptibles, beta, delta,
                                 gamma, latent = NULL,
                                 period = c("exponential", "gamma", "weibull"),
                                 shape = 1, onset = NULL,
                                 onset_window = NULL,
                                 infection_window = NULL) {
  h <- check_history(infection_times, removal_times)
  latency <- check_times(latency_times, "latency_times")
  n <- length(h$removal)
  if (length(latency) != n) {
    stop_arg("latency_times", "must have the same length as ",
             "`removal_times` (", n, "), not ", length(latency))
  }
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  if (susceptibles + 1 < n) {
    stop_arg("susceptibles", "(", susceptibles, ") must be at least the ",
             "number of cases less one (", n - 1, ")")
  }
  beta <- check_positive(beta, "beta")
  period <- match_choice(period, c("exponential", "gamma", "weibull"),
                         "period")
  infectious <- c(period_code(period), check_positive(gamma, "gamma"),
                  if (period == "exponential") 1 else
                    check_positive(shape, "shape"))
  latent_law <- if (is.null(latent)) {
    c(latent_family("exponential")$code, check_positive(delta, "delta"), 1, 0)
  } else {
    if (!missing(delta)) {
      stop_arg("delta", "must not be given with `latent`, which sets the ",
               "latent period")
    }
    known_latent_law(check_latent(latent), "latent")
  }
  windows <- loglik_windows(removal_times, onset, onset_window,
                            infection_window, "SEIR", TRUE)
  if (!is.null(windows) &&
      !(within_windows(latency, windows$onset) &&
        within_windows(as.double(infection_times), windows$infection))) {
    return(-Inf)
  }
  # Unshifted: the value does not depend on the origin of time, and a
  # shift would perturb very short periods by rounding.
  labelled_seir_terms(as.double(infection_times), latency,
                      as.double(removal_times), susceptibles + 1, beta,
                      latent_law, infectious)$log_likelihood
}

# The native code of a period family.
period_code <- function(family) period_family(family)$code

# c(family, rate, shape, length) of a latent model with known parameters.
known_latent_law <- function(latent, arg) {
  if (is.null(latent$mean)) {
    stop_arg(arg, "must have known parameters here, not ", format(latent))
  }
  switch(latent$family,
    exponential = c(latent_family("exponential")$code, 1 / latent$mean, 1, 0),
    gamma = c(latent_family("gamma")$code, latent$rate, latent$shape, 0),
    fixed = c(latent_family("fixed")$code, 1, 1, latent$mean))
}

# The log-likelihood, pressure, log counts and feasibility of a labelled
# SEIR history (by default without period densities and with beta = 1).
labelled_seir_terms <- function(infection, onset, removal, population,
                                beta = 1, latent = c(0, 1, 1, 0),
                                period = c(0, 1, 1)) {
  out <- .Call(C_labelledLoglikSEIR, as.double(infection), as.double(onset),
               as.double(removal), as.double(population), as.double(latent),
               as.double(period), as.double(beta))
  list(log_likelihood = out[1], pressure = out[2], log_counts = out[3],
       zero_counts = out[4], feasible = out[5] == 1)
}
