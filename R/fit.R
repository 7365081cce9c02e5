# The result of every sampler: class contagium_fit and its methods.

new_contagium_fit <- function(native, layout, run, removals, susceptibles,
                              origin, proposals, latent = NULL) {
  draws <- vapply(layout$chains, function(key) native[[key]],
                  numeric(length(native$logLikelihood)))
  draws <- matrix(draws, ncol = length(layout$chains),
                  dimnames = list(NULL, names(layout$chains)))
  chains <- coda::mcmc(draws, start = run$burn_in + 1L, thin = run$thin)
  accepted <- native$acceptanceRate[1]
  structure(list(
    chains = chains,
    log_likelihood = native$logLikelihood,
    infection_times = if (!is.null(native$infectionTimes))
      native$infectionTimes + origin,
    latency_times = if (!is.null(native$latencyTimes))
      native$latencyTimes + origin,
    latent = latent,
    accepted = accepted,
    acceptance_rate = if (proposals > 0) accepted / proposals else NA_real_,
    removals = removals,
    susceptibles = susceptibles,
    model = layout$model,
    period = layout$period,
    sampler = layout$name,
    mean_period = layout$mean_period,
    run = run,
    native = native
  ), class = "contagium_fit")
}

# Posterior draws of the basic reproduction number beta * S / mean period.
reproduction_number <- function(object) {
  draws <- as.matrix(object$chains)
  draws[, "beta"] * object$susceptibles * object$mean_period(draws)
}

#' Methods for MCMC fits
#'
#' `print` shows the model and run; `summary` tabulates the posterior of
#' each parameter (mean, standard deviation, quantiles and effective sample
#' size) with the basic reproduction number
#' \eqn{R_0 = \beta S}{R0 = beta S} times the mean infectious period as a
#' derived quantity, and the acceptance rate of the infection-time moves;
#' `plot` draws a trace and a density of each parameter and the mean
#' infection times (and, for SEIR fits that return them, the mean ends of
#' the latent periods) against the removal times; `as.mcmc` returns the
#' chains.
#'
#' @param x,object A `contagium_fit` from [sir_mcmc()] or [seir_mcmc()].
#' @param probs Quantiles to report.
#' @param which What to plot: `"parameters"` (trace and density of each),
#'   `"times"` (mean infection times against removal times) or both.
#' @param digits Significant digits to print.
#' @param ... Ignored.
#' @return `summary` returns an object of class `summary.contagium_fit`
#'   with the table `statistics`; `as.mcmc` a [coda::mcmc()] object; `print`
#'   and `plot` return their argument invisibly.
#' @examples
#' set.seed(2)
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 3000, burn_in = 500)
#' fit
#' summary(fit)
#' plot(fit)
#' head(as.mcmc(fit))
#' @name contagium_fit
NULL

#' @rdname contagium_fit
#' @export
print.contagium_fit <- function(x, digits = 4, ...) {
  cat(sprintf("%s epidemic, %s infectious periods (%s)\n", x$model,
              x$period, x$sampler))
  cat(sprintf("%d cases, %d susceptibles; %d iterations, %d burn-in, thin %d: %d draws\n",
              length(x$removals), x$susceptibles, x$run$iterations,
              x$run$burn_in, x$run$thin, coda::niter(x$chains)))
  if (!is.null(x$latent)) {
    cat(sprintf("Latent periods: %s\n", format(x$latent)))
  }
  cat("Posterior means:\n")
  print(colMeans(as.matrix(x$chains)), digits = digits)
  if (!is.na(x$acceptance_rate)) {
    cat(sprintf("Infection-time moves accepted: %.1f%%\n",
                100 * x$acceptance_rate))
  }
  invisible(x)
}

#' @rdname contagium_fit
#' @export
summary.contagium_fit <- function(object, probs = c(0.025, 0.5, 0.975),
                                  ...) {
  draws <- cbind(as.matrix(object$chains), R0 = reproduction_number(object))
  ess <- coda::effectiveSize(coda::mcmc(draws))
  statistics <- cbind(
    mean = colMeans(draws),
    sd = apply(draws, 2, stats::sd),
    t(apply(draws, 2, stats::quantile, probs = probs, names = FALSE)),
    ess = ess
  )
  colnames(statistics)[2 + seq_along(probs)] <- paste0(100 * probs, "%")
  structure(list(statistics = statistics, model = object$model,
                 period = object$period, draws = nrow(draws),
                 acceptance_rate = object$acceptance_rate),
            class = "summary.contagium_fit")
}

#' @rdname contagium_fit
#' @export
print.summary.contagium_fit <- function(x, digits = 4, ...) {
  cat(sprintf("%s epidemic, %s infectious periods: %d posterior draws\n\n",
              x$model, x$period, x$draws))
  print(signif(x$statistics, digits))
  cat("\nR0 is derived: beta * susceptibles * mean infectious period.\n")
  if (!is.na(x$acceptance_rate)) {
    cat(sprintf("Acceptance rate of infection-time moves: %.3f\n",
                x$acceptance_rate))
  }
  invisible(x)
}

#' @rdname contagium_fit
#' @export
plot.contagium_fit <- function(x, which = c("parameters", "times"), ...) {
  which <- match.arg(which, several.ok = TRUE)
  if ("parameters" %in% which) {
    draws <- as.matrix(x$chains)
    iteration <- stats::time(x$chains)
    old <- graphics::par(mfrow = c(ncol(draws), 2), mar = c(4, 4, 2, 1))
    on.exit(graphics::par(old), add = TRUE)
    for (name in colnames(draws)) {
      graphics::plot(iteration, draws[, name], type = "l",
                     xlab = "iteration", ylab = name,
                     main = paste("Trace of", name))
      graphics::plot(stats::density(draws[, name]), xlab = name,
                     main = paste("Density of", name))
    }
  }
  if ("times" %in% which && is.null(x$infection_times)) {
    message("This fit keeps no mean infection times (the ordered SEIR ",
            "sampler with an estimated latent rate); the labelled engine ",
            "returns them.")
  }
  if ("times" %in% which && !is.null(x$infection_times)) {
    if ("parameters" %in% which) graphics::par(mfrow = c(1, 1))
    plot_case_times(x$infection_times, x$removals, x$latency_times)
  }
  invisible(x)
}

# Each case as a segment from its mean infection time to its removal, with
# the mean end of its latent period where the model has one.
plot_case_times <- function(infection, removal, latency = NULL) {
  case <- seq_along(removal)
  graphics::plot(range(infection, removal), range(case), type = "n",
                 xlab = "time", ylab = "case",
                 main = "Mean infection times and removal times")
  graphics::segments(infection, case, removal, case, col = "grey60")
  graphics::points(infection, case, pch = 19, col = "firebrick")
  graphics::points(removal, case, pch = 4)
  labels <- c("mean infection", "removal")
  pch <- c(19, 4)
  col <- c("firebrick", "black")
  if (!is.null(latency)) {
    graphics::points(latency, case, pch = 17, col = "steelblue")
    labels <- c(labels, "mean end of latency")
    pch <- c(pch, 17)
    col <- c(col, "steelblue")
  }
  graphics::legend("bottomright", labels, pch = pch, col = col, bty = "n")
}

#' @rdname contagium_fit
#' @method as.mcmc contagium_fit
#' @export
as.mcmc.contagium_fit <- function(x, ...) {
  x$chains
}
