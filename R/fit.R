# The result of every sampler: class contagium_fit and its methods.

# `first_kept`: the iteration of the first kept draw, for the chains'
# coda labels (the labelled engines keep burn_in + thin, burn_in + 2 thin,
# ...).
new_contagium_fit <- function(native, layout, run, removals, susceptibles,
                              origin, proposals, latent = NULL,
                              first_kept = run$burn_in + 1L) {
  draws <- vapply(layout$chains, function(key) native[[key]],
                  numeric(length(native$logLikelihood)))
  draws <- matrix(draws, ncol = length(layout$chains),
                  dimnames = list(NULL, names(layout$chains)))
  chains <- coda::mcmc(draws, start = first_kept, thin = run$thin)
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

# Posterior draws of the basic reproduction number beta * S * mean period,
# all chains stacked.
reproduction_number <- function(object) {
  draws <- as.matrix(object$chains)
  draws[, "beta"] * object$susceptibles * object$mean_period(draws)
}

#' Methods for MCMC fits
#'
#' `print` shows the model and run; `summary` tabulates the posterior of
#' each parameter over all chains (mean, standard deviation, quantiles,
#' rank-normalised split R-hat and bulk and tail effective sample sizes,
#' from the \pkg{posterior} package) with the basic reproduction number
#' \eqn{R_0 = \beta S}{R0 = beta S} times the mean infectious period as a
#' derived quantity, and the acceptance rate of the infection-time moves;
#' `plot` draws one page per call (see `which`); `as.mcmc` returns the
#' chains. See [as_draws_df.contagium_fit()] for the \pkg{posterior},
#' \pkg{bayesplot} and \pkg{coda} formats.
#'
#' Values of R-hat above 1.01 or bulk effective sample sizes below 400 say
#' that the chains have not yet converged or mix too slowly for the
#' reported precision; [sir_mcmc()] and [seir_mcmc()] warn about them.
#'
#' @param x,object A `contagium_fit` from [sir_mcmc()] or [seir_mcmc()].
#' @param probs Quantiles to report.
#' @param which What to plot, one page per call:
#'   * `"trace"` (the default): the draws of each parameter, of `R0`, of
#'     the mean period (gamma and Weibull periods) and of the
#'     log-likelihood against the iteration, chains overlaid in distinct
#'     colours;
#'   * `"density"`: the posterior density of the same quantities, one curve
#'     per chain;
#'   * `"times"`: the mean infection times (and, for SEIR fits that return
#'     them, the mean ends of the latent periods) against the removal
#'     times, in the units of the removals (dates for dates);
#'   * `"predictive"`: the observed cumulative removals over the 50% and
#'     95% bands of epidemics simulated from the posterior, and the observed
#'     final size and duration against their predictive distributions; the
#'     simulations are those given as `simulations` (from
#'     [simulate.contagium_fit()]), or `nsim` (default 200) new ones drawn
#'     with `seed`;
#'   * `"curve"`: the posterior incidence of infections over the removals
#'     and the number of infectives, with bands (see [epidemic_curve()],
#'     whose `width` and `level` may be given); the fit must keep its
#'     infection times (`keep_times = TRUE`).
#'
#'   Positive quantities whose draws span more than two orders of magnitude
#'   are drawn on a log axis.
#' @param digits Significant digits to print.
#' @param ... For `plot`, the options of the page drawn: `simulations`,
#'   `nsim` and `seed` for `"predictive"`, `width` and `level` for
#'   `"curve"` (none for the other pages); ignored by the other methods.
#' @return `summary` returns an object of class `summary.contagium_fit`
#'   with the table `statistics`; `as.mcmc` the chains (a [coda::mcmc()]
#'   object for one chain, a [coda::mcmc.list()] for several); `print` and
#'   `plot` return their argument invisibly.
#' @examples
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 4000, chains = 2, seed = 2)
#' fit
#' summary(fit)
#' plot(fit)
#' plot(fit, which = "density")
#' plot(fit, which = "times")
#' @name contagium_fit
NULL

#' @rdname contagium_fit
#' @export
print.contagium_fit <- function(x, digits = 4, ...) {
  chains <- chain_list(x)
  cat(sprintf("%s epidemic, %s infectious periods (%s)\n", x$model,
              x$period, x$sampler))
  per_chain <- if (length(chains) > 1L) {
    sprintf(" in each of %d chains", length(chains))
  } else ""
  cat(sprintf(paste0("%d cases, %d susceptibles; %d iterations, %d burn-in,",
                     " thin %d: %d draws%s\n"),
              length(x$removals), x$susceptibles, x$run$iterations,
              x$run$burn_in, x$run$thin, coda::niter(chains), per_chain))
  if (!is.null(x$latent)) {
    cat(sprintf("Latent periods: %s\n", format(x$latent)))
  }
  cat("Posterior means:\n")
  print(colMeans(as.matrix(x$chains)), digits = digits)
  if (!anyNA(x$acceptance_rate)) {
    cat(sprintf("Infection-time moves accepted: %.1f%%\n",
                100 * mean(x$acceptance_rate)))
  }
  invisible(x)
}

#' @rdname contagium_fit
#' @export
summary.contagium_fit <- function(object, probs = c(0.025, 0.5, 0.975),
                                  ...) {
  if (!is.numeric(probs) || !length(probs) || anyNA(probs) ||
      any(probs < 0 | probs > 1)) {
    stop_arg("probs", "must be probabilities between 0 and 1")
  }
  all_draws <- fit_draws_array(object)
  variables <- summarised_variables(object)
  draws <- matrix(all_draws[, , variables], ncol = length(variables),
                  dimnames = list(NULL, variables))
  statistics <- cbind(
    mean = colMeans(draws),
    sd = apply(draws, 2, stats::sd),
    t(apply(draws, 2, stats::quantile, probs = probs, names = FALSE)),
    fit_diagnostics(object, all_draws)
  )
  colnames(statistics)[2 + seq_along(probs)] <- paste0(100 * probs, "%")
  structure(list(statistics = statistics, model = object$model,
                 period = object$period, draws = nrow(draws),
                 chains = dim(all_draws)[2],
                 acceptance_rate = mean(object$acceptance_rate)),
            class = "summary.contagium_fit")
}

#' @rdname contagium_fit
#' @export
print.summary.contagium_fit <- function(x, digits = 4, ...) {
  cat(sprintf(paste0("%s epidemic, %s infectious periods: %d posterior ",
                     "draws from %d chain%s\n\n"),
              x$model, x$period, x$draws, x$chains,
              if (x$chains > 1L) "s" else ""))
  print(signif(x$statistics, digits))
  cat("\nR0 is derived: beta * susceptibles * mean infectious period.\n")
  cat("rhat: rank-normalised split R-hat; ess_bulk, ess_tail: bulk and",
      "tail effective sample sizes.\n")
  if (!is.na(x$acceptance_rate)) {
    cat(sprintf("Acceptance rate of infection-time moves: %.3f\n",
                x$acceptance_rate))
  }
  invisible(x)
}

#' @rdname contagium_fit
#' @export
plot.contagium_fit <- function(x, which = "trace", ...) {
  which <- match_choice(which, names(fit_plots), "which")
  fit_plots[[which]](x, ...)
  invisible(x)
}

# The pages plot.contagium_fit() can draw, by name: each a function of the
# fit (and of the further arguments of plot()) that draws one page.
fit_plots <- list(
  trace = function(fit, ...) plot_chains(fit, trace_panel),
  density = function(fit, ...) plot_chains(fit, density_panel),
  times = function(fit, ...) {
    if (is.null(fit$infection_times)) {
      stop_arg("which", "\"times\" needs mean infection times, which this ",
               "fit does not keep")
    }
    plot_case_times(fit$infection_times, fit$removals, fit$latency_times,
                    xlab = if (is.null(fit$clock) ||
                               fit$clock$class == "numeric") "time" else
                      "date")
  },
  predictive = function(fit, ...) plot_fit_predictive(fit, ...),
  curve = function(fit, ...) plot_fit_curve(fit, ...)
)

# One panel per quantity on a single page, each drawn by `panel(draws,
# iteration, name, colours, log_axis)` with `draws` iterations x chains.
plot_chains <- function(fit, panel) {
  draws <- fit_draws_array(fit)
  variables <- dimnames(draws)$variable
  iteration <- as.vector(stats::time(chain_list(fit)[[1]]))
  colours <- chain_colours(dim(draws)[2])
  old <- graphics::par(mfrow = grDevices::n2mfrow(length(variables)),
                       mar = c(4, 4, 2, 1))
  on.exit(graphics::par(old))
  for (name in variables) {
    values <- matrix(draws[, , name], nrow = dim(draws)[1])
    panel(values, iteration, name, colours, spans_magnitudes(values))
  }
}

chain_colours <- function(chains) {
  if (chains == 1L) return("grey20")
  grDevices::hcl.colors(chains, "Dark 3")
}

# Positive draws spanning more than two orders of magnitude read better on
# a log axis.
spans_magnitudes <- function(values) {
  values <- values[is.finite(values)]
  length(values) > 0L && min(values) > 0 && max(values) / min(values) > 100
}

trace_panel <- function(values, iteration, name, colours, log_axis) {
  graphics::matplot(iteration, values, type = "l", lty = 1, col = colours,
                    log = if (log_axis) "y" else "", xlab = "iteration",
                    ylab = name, main = paste("Trace of", name))
}

# Densities per chain; on a log axis the density is that of log(value).
density_panel <- function(values, iteration, name, colours, log_axis) {
  transform <- if (log_axis) log else identity
  back <- if (log_axis) exp else identity
  curves <- lapply(seq_len(ncol(values)), function(k) {
    x <- transform(values[, k])
    x <- x[is.finite(x)]
    if (length(unique(x)) < 2L) return(NULL)
    stats::density(x)
  })
  curves <- Filter(Negate(is.null), curves)
  if (!length(curves)) {
    graphics::plot.new()
    graphics::title(main = paste(name, "(constant)"))
    return(invisible())
  }
  xs <- range(unlist(lapply(curves, `[[`, "x")))
  ys <- c(0, max(unlist(lapply(curves, `[[`, "y"))))
  graphics::plot(back(xs), ys, type = "n", log = if (log_axis) "x" else "",
                 xlab = name,
                 ylab = if (log_axis) "density of log value" else "density",
                 main = paste("Density of", name))
  for (k in seq_along(curves)) {
    graphics::lines(back(curves[[k]]$x), curves[[k]]$y, col = colours[k])
  }
}

# Each case as a segment from its mean infection time to its removal, with
# the mean end of its latent period where the model has one.
plot_case_times <- function(infection, removal, latency = NULL,
                            xlab = "time") {
  case <- seq_along(removal)
  graphics::plot(range(infection, removal), range(case), type = "n",
                 xlab = xlab, ylab = "case",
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
