#' Simulate an SEIR epidemic
#'
#' Exact event-driven simulation of the stochastic SEIR epidemic: one
#' initial case infected at time 0 and `susceptibles` susceptibles. Each
#' susceptible is infected at rate \eqn{\beta I}{beta I}, where \eqn{I} is
#' the number of infectives; a newly infected case is latent for a period
#' drawn from `latent`, then infectious for a period drawn from the chosen
#' distribution, then removed. The epidemic runs until no case is latent or
#' infectious.
#'
#' @inheritParams simulate_sir
#' @param latent The latent period: [latent_exponential()] with a known
#'   `mean`, [latent_fixed()], or [latent_gamma()] with known `shape` and
#'   `rate`.
#' @return An object of class `contagium_epidemic`: a list with
#'   `removal_times` (sorted, the form [seir_mcmc()] takes), the true
#'   `infection_times` and `latency_times` (ends of the latent periods) of
#'   the same cases in the same order, `susceptibles`, the model and its
#'   parameters (`latent_mean` is the mean, or the fixed length, of the
#'   latent period; gamma latent periods add `latent_shape` and
#'   `latent_rate`).
#' @examples
#' set.seed(3)
#' epi <- simulate_seir(200, beta = 0.005, latent = latent_fixed(2),
#'                      rate = 0.5, min_cases = 50)
#' epi
#'
#' # Gamma latent periods of mean 2
#' epi <- simulate_seir(200, beta = 0.005, latent = latent_gamma(4, 2),
#'                      rate = 0.5, min_cases = 50)
#' @export
simulate_seir <- function(susceptibles, beta, latent,
                          period = c("exponential", "gamma", "weibull"),
                          rate, shape = 1, min_cases = 1, max_tries = 1000) {
  period <- match_choice(period, c("exponential", "gamma", "weibull"),
                         "period")
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  beta <- check_positive(beta, "beta")
  latent <- check_latent(latent)
  if (is.null(latent$mean)) {
    stop_arg("latent", "must give the latent period: ",
             "latent_exponential(mean = m), latent_fixed(m) or ",
             "latent_gamma(shape, rate)")
  }
  rate <- check_positive(rate, "rate")
  shape <- if (period == "exponential") 1 else check_positive(shape, "shape")
  min_cases <- check_whole(min_cases, "min_cases", min = 1)
  max_tries <- check_whole(max_tries, "max_tries", min = 1)
  if (min_cases > susceptibles + 1) {
    stop_arg("min_cases", "(", min_cases, ") exceeds the population (",
             susceptibles + 1, ")")
  }
  m <- latent$mean
  draw_latent <- switch(latent$family,
    fixed = function() m,
    exponential = function() stats::rexp(1, 1 / m),
    gamma = function() stats::rgamma(1, latent$shape, latent$rate))
  progress <- simulation_progress(susceptibles, environment())
  history <- simulate_until(min_cases, max_tries, function()
    simulate_outbreak(susceptibles, beta, period_sampler(period, rate, shape),
                      draw_latent, progress))
  order <- order(history$removal)
  structure(list(
    removal_times = history$removal[order],
    infection_times = history$infection[order],
    latency_times = history$latency[order],
    susceptibles = susceptibles,
    model = "SEIR",
    period = period,
    latent = latent,
    parameters = c(beta = beta, rate = rate, shape = shape, latent_mean = m,
                   if (latent$family == "gamma")
                     c(latent_shape = latent$shape, latent_rate = latent$rate))
  ), class = "contagium_epidemic")
}
