# The posterior draws of a fit in the forms other packages read: posterior's
# draws objects (for summarise_draws(), bayesplot) and coda's mcmc.list.
# Every chain carries the sampled parameters, the reproduction number R0,
# for gamma and Weibull periods the mean infectious period, and the
# log-likelihood of each draw as the variable "log_likelihood".

# The chains of a fit as a coda::mcmc.list, whatever their number.
chain_list <- function(fit) {
  if (coda::is.mcmc.list(fit$chains)) fit$chains else
    coda::mcmc.list(fit$chains)
}

# The draws of one chain: parameters, derived quantities, log-likelihood.
chain_draws <- function(fit, parameters, log_likelihood) {
  parameters <- as.matrix(parameters)
  mean_period <- fit$mean_period(parameters)
  derived <- cbind(
    R0 = parameters[, "beta"] * fit$susceptibles * mean_period,
    mean_period = mean_period,
    mean_latent = if ("delta" %in% colnames(parameters)) {
      shape <- if ("latent_shape" %in% colnames(parameters)) {
        parameters[, "latent_shape"]
      } else 1
      shape / parameters[, "delta"]
    }
  )
  if (!is.null(fit$groups)) {
    layers <- layer_reproduction_numbers(fit, parameters, mean_period)
    derived[, "R0"] <- rowSums(layers)
    derived <- cbind(derived, layers)
  }
  cbind(parameters, derived, log_likelihood = log_likelihood)
}

# Names of the derived quantities of a fit with these parameters: R0, the
# mean infectious period, and the mean latent period where its rate is
# estimated.
derived_variables <- function(fit, parameters) {
  c("R0", "mean_period", if ("delta" %in% parameters) "mean_latent",
    if (!is.null(fit$groups)) {
      paste0("R_", c("community", names(fit$groups$layers)))
    })
}

# An iterations x chains x variables array of every draw.
fit_draws_array <- function(fit) {
  chains <- chain_list(fit)
  log_likelihood <- as.matrix(fit$log_likelihood)
  per_chain <- lapply(seq_along(chains), function(k) {
    chain_draws(fit, chains[[k]], log_likelihood[, k])
  })
  draws <- simplify2array(per_chain)
  draws <- aperm(draws, c(1, 3, 2))
  dimnames(draws) <- list(iteration = NULL, chain = NULL,
                          variable = colnames(per_chain[[1]]))
  draws
}

#' Posterior draws of a fit for the posterior, bayesplot and coda packages
#'
#' Converts the chains of a [sir_mcmc()] or [seir_mcmc()] fit to the draws
#' formats of the \pkg{posterior} package, so that
#' [posterior::summarise_draws()] and the plots of \pkg{bayesplot} work on
#' them directly, or to a [coda::mcmc.list()]. Every chain holds the sampled
#' parameters, the basic reproduction number `R0`, the mean infectious
#' period `mean_period`, the mean latent period `mean_latent` (SEIR fits
#' that estimate the latent rate) and the log-likelihood of each draw,
#' `log_likelihood`; `variable` keeps some of them.
#'
#' `as.mcmc.list()` is coda's generic, exported here so that it works
#' without attaching \pkg{coda}.
#'
#' @param x A `contagium_fit`.
#' @param variable Names of the variables to keep (see Details); `NULL`,
#'   the default, keeps all.
#' @param ... Nothing: other arguments are errors.
#' @return `as_draws_array()` and `as_draws()` a `draws_array`,
#'   `as_draws_df()` a `draws_df`, `coda::as.mcmc.list()` a
#'   [coda::mcmc.list()] with one [coda::mcmc()] per chain.
#' @examples
#' fit <- sir_mcmc(abakaliki$removal_day, 119, iterations = 4000,
#'                 chains = 2, seed = 1)
#' draws <- as_draws_df(fit)
#' posterior::summarise_draws(draws)
#' as_draws_df(fit, variable = c("R0", "mean_period"))
#' coda::gelman.diag(as.mcmc.list(fit, variable = c("beta", "gamma")))
#' @name contagium_draws
NULL

#' @rdname contagium_draws
#' @importFrom posterior as_draws_array
#' @method as_draws_array contagium_fit
#' @export
as_draws_array.contagium_fit <- function(x, variable = NULL, ...) {
  reject_unknown_arguments(list(...), "as_draws_array()", "variable")
  posterior::as_draws_array(selected_draws_array(x, variable))
}

# The draws array of a fit with the variables named in `variable` only.
selected_draws_array <- function(fit, variable) {
  draws <- fit_draws_array(fit)
  variable <- select_variables(variable, dimnames(draws)$variable)
  draws[, , variable, drop = FALSE]
}

#' @rdname contagium_draws
#' @importFrom posterior as_draws_df
#' @method as_draws_df contagium_fit
#' @export
as_draws_df.contagium_fit <- function(x, variable = NULL, ...) {
  reject_unknown_arguments(list(...), "as_draws_df()", "variable")
  posterior::as_draws_df(as_draws_array.contagium_fit(x, variable))
}

#' @rdname contagium_draws
#' @importFrom posterior as_draws
#' @method as_draws contagium_fit
#' @export
as_draws.contagium_fit <- function(x, variable = NULL, ...) {
  reject_unknown_arguments(list(...), "as_draws()", "variable")
  as_draws_array.contagium_fit(x, variable)
}

#' @rdname contagium_draws
#' @importFrom coda as.mcmc.list
#' @method as.mcmc.list contagium_fit
#' @export
as.mcmc.list.contagium_fit <- function(x, variable = NULL, ...) {
  reject_unknown_arguments(list(...), "as.mcmc.list()", "variable")
  draws <- selected_draws_array(x, variable)
  window <- coda::mcpar(chain_list(x)[[1]])
  coda::mcmc.list(lapply(seq_len(dim(draws)[2]), function(k) {
    chain <- matrix(draws[, k, ], nrow = dim(draws)[1],
                    dimnames = list(NULL, dimnames(draws)$variable))
    coda::mcmc(chain, start = window[1], thin = window[3])
  }))
}

#' @export
coda::as.mcmc.list

#' @export
posterior::as_draws

#' @export
posterior::as_draws_array

#' @export
posterior::as_draws_df
