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
#' each variable over all chains; `plot` draws one page per call (see
#' `which`); `as.mcmc` returns the chains. See [as_draws_df.contagium_fit()]
#' for the \pkg{posterior}, \pkg{bayesplot} and \pkg{coda} formats.
#'
#' The summary is a data frame with one row per variable: the sampled
#' parameters, the basic reproduction number
#' \eqn{R_0 = \beta S}{R0 = beta S} times the mean infectious period, the
#' mean infectious period `mean_period` and, where the latent rate is
#' estimated, the mean latent period `mean_latent`; its columns are
#' `variable`, `mean`, `sd`, one column per quantile named as
#' [posterior::summarise_draws()] names them (`q2.5`, `q50`, `q97.5` by
#' default), the rank-normalised split R-hat `rhat` and the bulk and tail
#' effective sample sizes `ess_bulk` and `ess_tail` (from the
#' \pkg{posterior} package). Its row names are the variables, so
#' `summary(fit)["R0", "q97.5"]` reads one value. Printing rounds each
#' column on its own: estimates to `digits` significant digits (3 by
#' default, so that the table fits 80 columns), R-hat to
#' three decimals, effective sample sizes to whole numbers.
#'
#' Values of R-hat above 1.01 or bulk effective sample sizes below 400 say
#' that the chains have not yet converged or mix too slowly for the
#' reported precision; [sir_mcmc()] and [seir_mcmc()] warn about them.
#'
#' Arguments the method does not take are errors, so that a misspelt one
#' is not silently ignored.
#'
#' @param x,object A `contagium_fit` from [sir_mcmc()] or [seir_mcmc()].
#' @param probs Probabilities of the quantiles to report, any number of
#'   them (none with `numeric(0)`), each between 0 and 1.
#' @param level Shorthand for `probs`: the probability of a central
#'   interval, reported with the median as the quantiles
#'   `(1 - level) / 2`, 0.5 and `(1 + level) / 2`. Give `probs` or `level`,
#'   not both.
#' @param variable Names of the variables to summarise or plot, among the
#'   parameters, `R0`, `mean_period`, `mean_latent` (where estimated) and
#'   `log_likelihood`; `NULL` (the default) takes all but the
#'   log-likelihood in `summary()` and all in `plot()`.
#' @param which What to plot, one page per call:
#'   * `"trace"` (the default): the draws of each variable against the
#'     iteration, chains overlaid in distinct colours;
#'   * `"density"`: the posterior density of the same variables, one curve
#'     per chain;
#'   * `"times"`: the mean infection times (and, for SEIR fits that return
#'     them, the mean ends of the latent periods) against the removal
#'     times, in the units of the removals (dates for dates);
#'   * `"predictive"`: the observed cumulative removals over the 50% and
#'     95% bands of epidemics simulated from the posterior, and the observed
#'     final size and duration against their predictive distributions; the
#'     simulations are those given as `simulations` (from
#'     [simulate.contagium_fit()]), or `nsim` (default 200) new ones drawn
#'     with `seed`, by default conditioned on taking off (see
#'     [simulate.contagium_fit()]: `take_off`, `min_cases`);
#'   * `"curve"`: the posterior incidence of infections over the removals
#'     and the number of infectives, with bands (see [epidemic_curve()],
#'     whose `width` and `level` may be given); the fit must keep its
#'     infection times (`keep_times = TRUE`).
#'
#'   Time axes are in the units of the removals: dates for `Date` or
#'   `POSIXct` removals. Positive quantities whose draws span more than two
#'   orders of magnitude are drawn on a log axis.
#' @param digits Significant digits to print.
#' @param ... For `plot`, the options of the page drawn: `simulations`,
#'   `nsim`, `seed`, `take_off` and `min_cases` for `"predictive"`, `width`
#'   and `level` for `"curve"`; none for the other pages and methods.
#' @return `summary` returns a data frame of class `summary.contagium_fit`
#'   (see Details), with the attributes `model`, `period`, `draws`,
#'   `chains` and `acceptance_rate`; `as.mcmc` the chains (a [coda::mcmc()]
#'   object for one chain, a [coda::mcmc.list()] for several); `print` and
#'   `plot` return their argument invisibly.
#' @examples
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 4000, chains = 2, seed = 2)
#' fit
#' summary(fit)
#' summary(fit, level = 0.9, variable = c("R0", "mean_period"))
#' summary(fit)["R0", "q97.5"]
#' plot(fit)
#' plot(fit, which = "density", variable = c("beta", "R0"))
#' plot(fit, which = "times")
#' @name contagium_fit
NULL

#' @rdname contagium_fit
#' @export
print.contagium_fit <- function(x, digits = 4, ...) {
  reject_unknown_arguments(list(...), "print()", "digits")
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
  if (!is.null(x$observed_until)) {
    cat(sprintf("Observed until %s; the cases not yet removed then are ",
                format(fit_clock(x)$from_days(x$observed_until))),
        "sampled (unremoved)\n", sep = "")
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
plot.contagium_fit <- function(x, which = "trace", variable = NULL, ...) {
  which <- match_choice(which, names(fit_plots), "which")
  if (!is.null(variable) && !which %in% c("trace", "density")) {
    stop_arg("variable", "applies to the pages \"trace\" and \"density\", ",
             "not to \"", which, "\"")
  }
  options <- list(...)
  known <- fit_plot_options[[which]]
  reject_unknown_arguments(options,
                           sprintf("plot(which = \"%s\")", which), known)
  if (which %in% c("trace", "density")) {
    variable <- select_variables(variable, fit_variables(x))
    options <- list(variable = variable)
  }
  do.call(fit_plots[[which]], c(list(x), options))
  invisible(x)
}

# The further arguments each page of plot.contagium_fit() takes.
fit_plot_options <- list(
  trace = character(), density = character(), times = character(),
  predictive = c("simulations", "nsim", "seed", "take_off", "min_cases"),
  curve = c("width", "level")
)

# The pages plot.contagium_fit() can draw, by name: each a function of the
# fit (and of the further arguments of plot()) that draws one page.
fit_plots <- list(
  trace = function(fit, variable) plot_chains(fit, trace_panel, variable),
  density = function(fit, variable) {
    plot_chains(fit, density_panel, variable)
  },
  times = function(fit) {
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
plot_chains <- function(fit, panel, variables) {
  draws <- fit_draws_array(fit)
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
  reject_unknown_arguments(list(...), "as.mcmc()")
  x$chains
}
