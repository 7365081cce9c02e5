#' Model-fit methods for MCMC fits
#'
#' The methods that R users try first on a fitted model, as they apply to a
#' posterior sample:
#' * `coef()`: the posterior means of the parameters (the chains' columns).
#' * `nobs()`: the number of observed removals.
#' * `fitted()`: the unobserved times the fit estimates for each case, as a
#'   data frame with one row per case in the order of the removals given:
#'   `case`, `removal` (the data), the posterior mean `infection` time and,
#'   for SEIR fits that keep them, the posterior mean end of the latent
#'   period `latency`, in the units of the removals (dates for `Date` or
#'   `POSIXct` removals).
#' * `residuals()` is refused with an error: the data are event times, not
#'   responses with residuals. Compare the fit with its data through
#'   [simulate.contagium_fit()] and `plot(fit, which = "predictive")`, and
#'   see the epidemic behind the removals with [epidemic_curve()].
#' * `logLik()` is deliberately not defined for a posterior sample, and
#'   refused with an error (and so are [stats::AIC()] and [stats::BIC()]): there is no
#'   maximised likelihood, and the log-likelihood the samplers keep for each
#'   draw (`fit$log_likelihood`) is that of the complete history, with the
#'   unobserved infection times of that draw, so its values cannot be
#'   compared between models or data sets.
#'
#' @param object A `contagium_fit` from [sir_mcmc()] or [seir_mcmc()].
#' @param ... Nothing: other arguments are errors.
#' @return `coef` a named numeric vector; `nobs` a whole number; `fitted`
#'   a data frame.
#' @examples
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 3000, burn_in = 500, seed = 1)
#' coef(fit)
#' nobs(fit)
#' head(fitted(fit))
#' try(logLik(fit))
#' @name contagium_fit_methods
NULL

#' @rdname contagium_fit_methods
#' @importFrom stats coef fitted residuals logLik
#' @export
coef.contagium_fit <- function(object, ...) {
  reject_unknown_arguments(list(...), "coef()")
  colMeans(parameter_draws(object))
}

#' @rdname contagium_fit_methods
#' @importFrom stats nobs
#' @export
nobs.contagium_fit <- function(object, ...) {
  reject_unknown_arguments(list(...), "nobs()")
  length(object$removals)
}

#' @rdname contagium_fit_methods
#' @export
fitted.contagium_fit <- function(object, ...) {
  reject_unknown_arguments(list(...), "fitted()")
  if (is.null(object$infection_times)) {
    stop_arg("object", "keeps no mean infection times, so it has no ",
             "fitted times")
  }
  columns <- list(case = seq_along(object$removals),
                  removal = object$removals,
                  infection = object$infection_times)
  if (!is.null(object$latency_times)) {
    columns$latency <- object$latency_times
  }
  as.data.frame(columns)
}

#' @rdname contagium_fit_methods
#' @export
residuals.contagium_fit <- function(object, ...) {
  stop("a fit to removal times has no residuals: compare it with the ",
       "data through simulate(fit) or plot(fit, which = \"predictive\")",
       call. = FALSE)
}

#' @rdname contagium_fit_methods
#' @export
logLik.contagium_fit <- function(object, ...) {
  stop("logLik() is not defined for a posterior sample: there is no ",
       "maximised likelihood, and fit$log_likelihood holds the ",
       "complete-data log-likelihood of each draw, with its own unobserved ",
       "times, which cannot be compared between models",
       call. = FALSE)
}
