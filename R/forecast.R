#' Forecast the rest of an outbreak observed until a given time
#'
#' For a fit of an outbreak still under way (`observed_until` given to
#' [sir_mcmc()]), simulates the epidemic onward from the end of observation
#' once for each kept posterior draw (or for `ndraws` of them): each draw
#' holds the parameters, the number of cases infected and not yet removed
#' and their infection times, so each simulation starts from that draw's
#' state at the end of observation: its susceptibles, and its unremoved
#' cases with their remaining infectious periods drawn given how long each
#' has lasted (for gamma and Weibull periods, from the period's
#' distribution conditioned on exceeding its elapsed part; exponential
#' periods forget it). New infections then follow the fitted model until no
#' one is infectious.
#'
#' The forecast follows the conventions of R's forecasting packages:
#' `forecast()` is the generic of the \pkg{generics} package, `horizon`
#' counts days after the end of observation, `level` gives the
#' probabilities of the central prediction intervals (50% and 90% by
#' default), and the result has `print()`, `plot()` and
#' `as.data.frame()` methods.
#'
#' @param object A fit from [sir_mcmc()] with `observed_until`.
#' @param horizon Number of days after the end of observation to forecast
#'   removals for, day by day: day `d` counts the removals in
#'   `(observed_until + d - 1, observed_until + d]`.
#' @param level Probabilities of the central prediction intervals, each
#'   between 0 and 1.
#' @param ndraws `NULL` (the default) simulates once from every kept draw;
#'   a whole number simulates from that many draws picked at random
#'   (without replacement when there are enough).
#' @param seed `NULL` (the default) uses the random number generator as it
#'   is; a whole number calls [set.seed()] first and restores the
#'   generator's previous state afterwards.
#' @param ... Nothing: other arguments are errors.
#' @return A `contagium_forecast`: a list with
#'   * `daily`: a data frame with one row per day, `day` (1 to
#'     `horizon`), `time` (the end of the day, in the removals' units:
#'     dates for dates), `mean` and the quantiles of the removals that day
#'     (`q5`, `q25`, `q50`, `q75`, `q95` at the default `level`);
#'   * `cumulative`: the same for the removals from the end of observation
#'     to the end of each day;
#'   * `final_size` and `end`: the quantiles of the final size (every case,
#'     removed by the end of observation or not) and of the time of the
#'     last removal, in the removals' units;
#'   * `draws`: one row per simulation, `draw` (the row of
#'     `as.matrix(fit$chains)` it started from), `unremoved` (that draw's
#'     number of unremoved cases), `final_size` and `end` (in days, like
#'     the fit's kept times);
#'   * `counts`: the simulations' removals by day, a simulations x horizon
#'     matrix;
#'   * `observed`, `observed_until`, `level`, `horizon`, `clock`.
#' @seealso [sir_mcmc()] (`observed_until`), [plot.contagium_forecast()].
#' @examples
#' # Abakaliki as it stood on day 45: 15 removals say little of the
#' # infectious period or of how many are still infected, and these two
#' # mix slowly; the short run here warns, a real analysis runs
#' # `iterations = 50000` or more.
#' seen <- abakaliki$removal_day[abakaliki$removal_day <= 45]
#' fit <- sir_mcmc(seen, susceptibles = 119, observed_until = 45,
#'                 iterations = 2000, burn_in = 500, chains = 2, seed = 1)
#' ahead <- forecast(fit, horizon = 21, seed = 2)
#' ahead
#' head(as.data.frame(ahead))
#' plot(ahead)
#' @importFrom generics forecast
#' @export
forecast.contagium_fit <- function(object, horizon = 14,
                                   level = c(0.5, 0.9), ndraws = NULL,
                                   seed = NULL, ...) {
  reject_unknown_arguments(list(...), "forecast()",
                           c("horizon", "level", "ndraws", "seed"))
  if (is.null(object$observed_until)) {
    stop_arg("object", "is a fit of a complete outbreak: forecast() needs ",
             "one observed until a given time, fitted with `observed_until`")
  }
  horizon <- check_whole(horizon, "horizon", min = 1)
  level <- check_levels(level)
  draws <- parameter_draws(object)
  total <- nrow(draws)
  picked <- if (is.null(ndraws)) seq_len(total) else {
    ndraws <- check_whole(ndraws, "ndraws", min = 1)
    sample.int(total, ndraws, replace = ndraws > total)
  }
  old_state <- saved_rng_state()
  if (!is.null(seed)) {
    seed <- check_whole(seed, "seed", min = -.Machine$integer.max)
    on.exit(assign(".Random.seed", old_state, envir = globalenv()))
    set.seed(seed)
  }
  until <- object$observed_until
  removed <- length(object$removals)
  population <- object$susceptibles + 1
  simulators <- predictive_model(object)
  onward <- lapply(picked, function(k) {
    p <- draws[k, ]
    elapsed <- until - object$unremoved_draws[[k]]
    pending <- until + remaining_periods(object$period, p, elapsed)
    simulate_onward(until, pending, population - removed - length(elapsed),
                    p[["beta"]], simulators$period(p))
  })
  new_removals <- lapply(onward, `[[`, "removals")
  observed_days <- removal_days(object)
  counts <- t(vapply(new_removals, function(r) {
    tabulate(ceiling(r - until), nbins = horizon)
  }, numeric(horizon)))
  counts <- matrix(counts, ncol = horizon)
  final_size <- removed + vapply(new_removals, length, 0L)
  end <- vapply(new_removals, function(r) max(c(r, observed_days)), 0)
  probs <- sort(unique(c((1 - level) / 2, 0.5, (1 + level) / 2)))
  clock <- fit_clock(object)
  band <- function(x) {
    q <- t(apply(x, 2, stats::quantile, probs = probs, names = FALSE))
    q <- matrix(q, ncol = length(probs),
                dimnames = list(NULL, quantile_names(probs)))
    data.frame(day = seq_len(horizon),
               time = clock$from_days(until + seq_len(horizon)),
               mean = colMeans(x), q, row.names = NULL)
  }
  quantiles <- function(x) {
    stats::setNames(stats::quantile(x, probs, names = FALSE),
                    quantile_names(probs))
  }
  structure(list(
    daily = band(counts),
    cumulative = band(t(apply(counts, 1, cumsum))),
    final_size = c(mean = mean(final_size), quantiles(final_size)),
    end = clock$from_days(quantiles(end)),
    draws = data.frame(draw = picked,
                       unremoved = draws[picked, "unremoved"],
                       final_size = final_size, end = end),
    counts = counts,
    observed = clock$from_days(observed_days),
    observed_until = clock$from_days(until),
    level = level, horizon = horizon, clock = clock
  ), class = "contagium_forecast")
}

#' @export
generics::forecast

check_levels <- function(x) {
  if (!is.numeric(x) || is.object(x) || !length(x) || anyNA(x) ||
      any(x <= 0 | x >= 1)) {
    stop_arg("level", "must be probabilities between 0 and 1, not ",
             describe_value(x))
  }
  sort(unique(as.double(x)))
}

# What remains of periods that have lasted `elapsed` so far: the period
# drawn given that it exceeds its elapsed part, by inverting its upper
# tail from a uniform share of the tail beyond `elapsed`.
remaining_periods <- function(period, p, elapsed) {
  m <- length(elapsed)
  if (!m) return(double())
  switch(period,
    exponential = stats::rexp(m, p[["gamma"]]),
    gamma = {
      tail <- stats::pgamma(elapsed, p[["shape"]], p[["theta"]],
                            lower.tail = FALSE, log.p = TRUE)
      total <- stats::qgamma(tail + log(stats::runif(m)), p[["shape"]],
                             p[["theta"]], lower.tail = FALSE, log.p = TRUE)
      pmax(total - elapsed, 0)
    },
    # survival exp(-theta d^a): theta (D^a - e^a) is exponential
    weibull = (elapsed^p[["shape"]] + stats::rexp(m) / p[["theta"]])^
      (1 / p[["shape"]]) - elapsed)
}

# An outbreak run onward from time `now`: the infectives' removal times
# `pending`, `susceptibles` left, and each new case's period drawn by
# draw_period(). Between events the infectives are constant, so the next
# infection is exponential with rate beta * S * I and competes with the
# earliest removal. Returns the removal times after `now` and the number
# of new cases.
simulate_onward <- function(now, pending, susceptibles, beta, draw_period) {
  removals <- double()
  new_cases <- 0L
  while (length(pending)) {
    first <- which.min(pending)
    pressure <- if (susceptibles > 0) beta * susceptibles * length(pending)
                else 0
    wait <- if (pressure > 0) stats::rexp(1, pressure) else Inf
    if (now + wait < pending[first]) {
      now <- now + wait
      susceptibles <- susceptibles - 1
      new_cases <- new_cases + 1L
      pending <- c(pending, now + draw_period())
    } else {
      now <- pending[first]
      removals <- c(removals, now)
      pending <- pending[-first]
    }
  }
  list(removals = removals, new_cases = new_cases)
}

#' @export
print.contagium_forecast <- function(x, ...) {
  reject_unknown_arguments(list(...), "print()")
  level <- x$level
  widest <- max(level)
  lo <- quantile_names((1 - widest) / 2)
  hi <- quantile_names((1 + widest) / 2)
  cat(sprintf("Forecast from %s, %d days ahead, %d simulations\n",
              format(x$observed_until), x$horizon, nrow(x$draws)))
  cat(sprintf("Removals by %s: median %g, %g%% interval %g to %g\n",
              format(x$cumulative$time[x$horizon]),
              x$cumulative$q50[x$horizon], 100 * widest,
              x$cumulative[[lo]][x$horizon], x$cumulative[[hi]][x$horizon]))
  cat(sprintf("Final size: median %g, %g%% interval %g to %g (%d removed so far)\n",
              x$final_size[["q50"]], 100 * widest, x$final_size[[lo]],
              x$final_size[[hi]], length(x$observed)))
  cat(sprintf("Last removal: median %s, %g%% interval %s to %s\n",
              format(x$end[["q50"]]), 100 * widest, format(x$end[[lo]]),
              format(x$end[[hi]])))
  cat("Removals by day:\n")
  shown <- x$daily
  shown$mean <- signif(shown$mean, 3)
  print(utils::head(shown, 10), row.names = FALSE)
  if (x$horizon > 10) cat(sprintf("... %d more days\n", x$horizon - 10))
  invisible(x)
}

#' @export
as.data.frame.contagium_forecast <- function(x, ...) {
  reject_unknown_arguments(list(...), "as.data.frame()")
  x$daily
}

#' Plot a forecast against the removals observed so far
#'
#' Draws the observed removals day by day (bars) up to the end of
#' observation and, after it, the forecast's median removals per day with
#' its prediction bands (the widest level lightest), on a date axis for
#' removals given as dates.
#'
#' @param x A `contagium_forecast` from [forecast.contagium_fit()].
#' @param cumulative If `TRUE`, cumulative removals since the first one
#'   instead of removals per day.
#' @param truth Optional removal times that happened after the end of
#'   observation, in the removals' units, drawn as points on the same
#'   scale (for checking a forecast of an outbreak cut short).
#' @param ... Nothing: other arguments are errors.
#' @return `x`, invisibly.
#' @examples
#' # A short run, which warns: see ?forecast.contagium_fit
#' seen <- abakaliki$removal_day[abakaliki$removal_day <= 45]
#' fit <- sir_mcmc(seen, susceptibles = 119, observed_until = 45,
#'                 iterations = 2000, burn_in = 500, chains = 2, seed = 1)
#' ahead <- forecast(fit, horizon = 30, seed = 2)
#' later <- abakaliki$removal_day[abakaliki$removal_day > 45]
#' plot(ahead, truth = later)
#' plot(ahead, cumulative = TRUE, truth = later)
#' @export
plot.contagium_forecast <- function(x, cumulative = FALSE, truth = NULL,
                                    ...) {
  reject_unknown_arguments(list(...), "plot()")
  cumulative <- check_flag(cumulative, "cumulative")
  clock <- x$clock
  until <- clock$to_days(x$observed_until)
  observed <- clock$to_days(x$observed)
  after <- if (is.null(truth)) NULL else {
    if (clock$class != "numeric" && !inherits(truth, clock$class)) {
      stop_arg("truth", "must be ", clock$class, " times like the removals")
    }
    t <- check_times(clock$to_days(truth), "truth")
    t[t > until]
  }
  # Days end at the end of observation: day j before it is
  # (until - j, until - j + 1].
  first_day <- floor(min(observed) - until)
  ends <- until + seq(first_day, x$horizon)
  counts_in <- function(times) {
    vapply(ends, function(e) sum(times > e - 1 & times <= e), 0)
  }
  band <- if (cumulative) x$cumulative else x$daily
  seen <- counts_in(observed)
  later <- if (is.null(after)) NULL else counts_in(after)
  past <- ends <= until
  future <- until + seq_len(x$horizon)
  offset <- if (cumulative) length(observed) else 0
  if (cumulative) {
    seen <- cumsum(seen)
    if (!is.null(later)) later <- offset + cumsum(later)
  }
  widest <- max(x$level)
  top <- max(seen, offset + band[[quantile_names((1 + widest) / 2)]], later,
             1)
  axis_time <- function(d) clock$from_days(d)
  graphics::plot(axis_time(range(ends - 1, ends)), c(0, top), type = "n",
                 xlab = if (clock$class == "numeric") "time" else "date",
                 ylab = if (cumulative) "cumulative removals" else
                   "removals per day",
                 main = sprintf("Forecast from %s", format(x$observed_until)))
  if (cumulative) {
    graphics::lines(axis_time(ends[past]), seen[past], type = "s",
                    lwd = 2)
  } else {
    graphics::rect(axis_time(ends[past] - 1), 0, axis_time(ends[past]),
                   seen[past], col = "grey70", border = "grey40")
  }
  shades <- grDevices::hcl.colors(length(x$level) + 1, "Blues 3",
                                  rev = TRUE)[-1]
  for (i in rev(seq_along(x$level))) {
    l <- x$level[i]
    lower <- offset + band[[quantile_names((1 - l) / 2)]]
    upper <- offset + band[[quantile_names((1 + l) / 2)]]
    graphics::polygon(axis_time(c(future, rev(future))),
                      c(lower, rev(upper)),
                      col = grDevices::adjustcolor(shades[length(x$level) -
                                                            i + 1], 0.8),
                      border = NA)
  }
  graphics::lines(axis_time(future), offset + band$q50, lwd = 2,
                  col = "navy")
  graphics::abline(v = axis_time(until), lty = 2)
  legend <- c("observed", "forecast median",
              sprintf("%g%% interval", 100 * rev(x$level)))
  col <- c("grey40", "navy", shades)
  if (!is.null(later)) {
    keep <- ends > until
    graphics::points(axis_time(ends[keep]), later[keep], pch = 19,
                     col = "firebrick")
    legend <- c(legend, "what happened")
    col <- c(col, "firebrick")
  }
  graphics::legend("topleft", legend, col = col, lwd = c(2, 2,
                   rep(8, length(x$level)), if (!is.null(later)) NA),
                   pch = c(NA, NA, rep(NA, length(x$level)),
                           if (!is.null(later)) 19), bty = "n")
  invisible(x)
}
