#' Epidemic curves with posterior bands
#'
#' Turns the infection times kept at every kept draw of a fit into the
#' posterior distribution of the epidemic curve: the number of new
#' infections in each interval of `width` time units (daily incidence for
#' data in days), and the number of infectives at the start of each
#' interval. For SEIR fits a case counts as infective from the end of its
#' latent period to its removal; for SIR fits from its infection.
#'
#' The curves need the infection times of every kept draw, which the
#' labelled engine keeps with `keep_times = TRUE`, and by default (in
#' `fit$infection_draws` and, for SEIR fits, `fit$latency_draws`): all of
#' them for small outbreaks, those of every k-th kept draw for large ones
#' (`fit$times_every`), which describe the same posterior with fewer
#' draws. Times are in the units of the removals: for
#' removals given as `Date` or `POSIXct`, the column `time` holds dates of
#' that class and `width` counts days.
#'
#' @param fit A `contagium_fit` holding the infection times of its kept
#'   draws.
#' @param width Length of each interval, in the time units of the data
#'   (days for dates).
#' @param level Probability of the central posterior band.
#' @return A data frame of class `contagium_curve` with one row per
#'   quantity and interval: `quantity` (`"incidence"` or `"infectious"`),
#'   `time` (start of the interval, a date for dates), the posterior `mean`
#'   and `median`, and
#'   the `lower` and `upper` ends of the central band. With few cases per
#'   interval the median is often 0 or 1; the mean shows the shape of the
#'   curve. The removal times are kept in the
#'   attribute `removals`, `width` and `level` in attributes of those names.
#' @seealso [plot.contagium_fit()] with `which = "curve"`.
#' @examples
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 3000, burn_in = 500, seed = 1,
#'                 keep_times = TRUE)
#' curve <- epidemic_curve(fit)
#' head(curve[curve$quantity == "incidence", ])
#'
#' # Removal dates give dates
#' dates <- as.Date("1967-01-10") + abakaliki$removal_day
#' fit <- sir_mcmc(dates, susceptibles = 119, iterations = 3000,
#'                 burn_in = 500, seed = 1, keep_times = TRUE)
#' curve <- epidemic_curve(fit, width = 7)
#' curve[curve$quantity == "incidence", c("time", "mean", "lower", "upper")]
#' @export
epidemic_curve <- function(fit, width = 1, level = 0.95) {
  if (!inherits(fit, "contagium_fit")) {
    stop_arg("fit", "must be a fit from sir_mcmc() or seir_mcmc(), not ",
             class(fit)[1])
  }
  width <- check_positive(width, "width")
  level <- check_probability(level, "level")
  infection <- kept_times(fit, "infection_draws")
  onset <- infection
  if (fit$model == "SEIR") {
    onset <- kept_times(fit, "latency_draws")
  }
  removals <- removal_days(fit)
  clock <- fit_clock(fit)
  edges <- curve_edges(min(infection), max(removals), width)
  starts <- edges[-length(edges)]

  incidence <- counts_between(infection, edges)
  # A case is infective from its onset up to, not at, its removal: at the
  # start of an interval, onsets so far minus removals so far (removals
  # are the same at every draw).
  onsets_so_far <- counted_by(onset, starts)
  removed_so_far <- findInterval(starts, sort(removals))
  infectious <- sweep(onsets_so_far, 2, removed_so_far)

  probs <- c(0.5, (1 - level) / 2, (1 + level) / 2)
  band <- function(counts) {
    t(apply(counts, 2, stats::quantile, probs = probs, names = FALSE,
            type = 1))
  }
  rows <- function(quantity, counts) {
    b <- band(counts)
    data.frame(quantity = quantity, time = clock$from_days(starts),
               mean = colMeans(counts),
               median = b[, 1], lower = b[, 2], upper = b[, 3])
  }
  curve <- rbind(rows("incidence", incidence),
                 rows("infectious", infectious))
  structure(curve, class = c("contagium_curve", "data.frame"),
            removals = clock$from_days(removals), width = width,
            level = level)
}

# Kept times of every kept draw (draws x cases, in days), every chain
# stacked; `key` is "infection_draws" or "latency_draws".
kept_times <- function(fit, key) {
  times <- fit[[key]]
  if (is.list(times)) times <- do.call(rbind, times)
  if (is.null(times) || !length(times)) {
    stop_arg("fit", "keeps no ", if (key == "infection_draws") "infection"
             else "latency", " times of its draws: fit it again with ",
             "`keep_times = TRUE`")
  }
  times
}

# Edges of intervals of the given width covering [from, to], on multiples
# of the width so that curves of one data set line up.
curve_edges <- function(from, to, width) {
  seq(floor(from / width) * width, (floor(to / width) + 1) * width,
      by = width)
}

# Per draw (row), the number of times in each interval [edge k, edge k+1).
counts_between <- function(times, edges) {
  bins <- length(edges) - 1L
  index <- findInterval(times, edges)
  draw <- rep(seq_len(nrow(times)), ncol(times))
  counts <- matrix(0L, nrow(times), bins)
  hits <- tabulate((index - 1L) * nrow(times) + draw, nrow(times) * bins)
  counts[] <- hits
  counts
}

# Per draw (row), the number of times at or before each point.
counted_by <- function(times, points) {
  matrix(t(apply(times, 1, function(x) findInterval(points, sort(x)))),
         nrow(times), length(points))
}

check_probability <- function(x, arg) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || x <= 0 || x >= 1) {
    stop_arg(arg, "must be a single number between 0 and 1")
  }
  as.double(x)
}

# Rows of a curve that print() shows; the data frame holds them all.
curve_rows_printed <- 20L

#' @export
print.contagium_curve <- function(x, ...) {
  reject_unknown_arguments(list(...), "print()")
  # Rows taken out of a curve (head(), `[`) lose its attributes: they
  # print as the data frame they are.
  if (is.null(attr(x, "width")) || is.null(attr(x, "level"))) {
    print(as.data.frame(unclass(x), optional = TRUE), digits = 3)
    return(invisible(x))
  }
  dated <- inherits(x$time, c("Date", "POSIXct"))
  width <- attr(x, "width")
  incidence <- x[x$quantity == "incidence", ]
  cat(sprintf(paste0("Epidemic curve: intervals of %g %s from %s to %s, ",
                     "mean, median and %g%% band\n"),
              width, if (!dated) "time units" else if (width == 1) "day"
              else "days",
              format(min(x$time)), format(max(incidence$time)),
              100 * attr(x, "level")))
  peak <- incidence[which.max(incidence$mean), ]
  cat(sprintf("Peak mean incidence %.3g (median %g, band %g to %g) in the ",
              peak$mean, peak$median, peak$lower, peak$upper),
      sprintf("interval from %s\n", format(peak$time)), sep = "")
  shown <- as.data.frame(unclass(x), optional = TRUE)
  attributes(shown)[c("removals", "width", "level")] <- NULL
  rows <- nrow(shown)
  print(utils::head(shown, curve_rows_printed), digits = 3)
  if (rows > curve_rows_printed) {
    cat(sprintf("... %d more rows: as.data.frame(curve) has all %d\n",
                rows - curve_rows_printed, rows))
  }
  invisible(x)
}
