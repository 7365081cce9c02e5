#' Model-fit methods for MCMC fits
#'
#' The methods that R users try first on a fitted model, as they apply to a
#' posterior sample:
#' * `coef()`: the posterior means of the parameters (the chains' columns).
#' * `nobs()`: the number of observed removals.
#' * `fitted()` and `residuals()` are refused with an error: the data are
#'   event times, not responses with fitted values. Compare the fit with its
#'   data through [simulate.contagium_fit()] and `plot(fit, which =
#'   "predictive")`, and see the epidemic behind the removals with
#'   [epidemic_curve()].
#' * `logLik()` is deliberately not defined for a posterior sample, and
#'   refused with an error (and so are [stats::AIC()] and [stats::BIC()]): there is no
#'   maximised likelihood, and the log-likelihood the samplers keep for each
#'   draw (`fit$log_likelihood`) is that of the complete history, with the
#'   unobserved infection times of that draw, so its values cannot be
#'   compared between models or data sets.
#'
#' @param object A `contagium_fit` from [sir_mcmc()] or [seir_mcmc()].
#' @param ... Ignored.
#' @return `coef` a named numeric vector; `nobs` a whole number.
#' @examples
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 3000, burn_in = 500, seed = 1)
#' coef(fit)
#' nobs(fit)
#' try(logLik(fit))
#' @name contagium_fit_methods
NULL

#' @rdname contagium_fit_methods
#' @importFrom stats coef fitted residuals logLik
#' @export
coef.contagium_fit <- function(object, ...) {
  colMeans(parameter_draws(object))
}

#' @rdname contagium_fit_methods
#' @importFrom stats nobs
#' @export
nobs.contagium_fit <- function(object, ...) {
  length(object$removals)
}

#' @rdname contagium_fit_methods
#' @export
fitted.contagium_fit <- function(object, ...) {
  stop("a fit to removal times has no fitted values: compare it with the ",
       "data through simulate(fit) or plot(fit, which = \"predictive\"), ",
       "and see the epidemic behind them with epidemic_curve(fit)",
       call. = FALSE)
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
