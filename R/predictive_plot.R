# The posterior predictive check and the epidemic curve of a fit, each on
# one page.

# The observed cumulative removals over the 50% and 95% bands of the
# simulated ones, and the observed final size and duration against their
# predictive distributions.
plot_predictive <- function(fit, simulations) {
  observed <- removal_days(fit)
  clock <- fit_clock(fit)
  axis <- time_axis(clock)
  removal <- simulations$removal
  if (inherits(removal, c("Date", "POSIXct"))) {
    removal <- clock$to_days(removal)
  }
  sims <- split(as.double(removal), simulations$simulation)
  sizes <- lengths(sims)
  durations <- vapply(sims, function(r) max(r) - min(r), numeric(1))
  start <- observed[1]
  end <- start + max(diff(range(observed)),
                     stats::quantile(durations, 0.975, names = FALSE))
  grid <- seq(start, end, length.out = 300)
  cumulative <- vapply(sims, function(r) findInterval(grid, sort(r)),
                       numeric(length(grid)))
  bands <- apply(matrix(cumulative, nrow = length(grid)), 1,
                 stats::quantile, probs = c(0.025, 0.25, 0.5, 0.75, 0.975),
                 names = FALSE, type = 1)

  old <- graphics::par(no.readonly = TRUE)
  on.exit(graphics::par(old), add = TRUE)
  graphics::layout(matrix(c(1, 1, 2, 3), 2, byrow = TRUE),
                   heights = c(3, 2))
  died_out <- attr(simulations, "died_out")
  min_cases <- attr(simulations, "min_cases")
  conditioned <- !is.null(died_out) && !is.null(min_cases) && min_cases > 1
  graphics::par(mar = c(4, 4, if (conditioned) 4 else 2.5, 1))
  axis$plot(range(grid), c(0, max(bands[5, ], length(observed))),
            ylab = "cumulative removals",
            main = sprintf("Removals: data against %d simulations",
                           length(sims)))
  if (conditioned) {
    graphics::mtext(sprintf(paste0("conditioned on at least %d cases: %.0f%%",
                                   " of runs died out before and were ",
                                   "drawn again"), min_cases, 100 * died_out),
                    side = 3, line = 0.4, cex = 0.85)
  }
  band_polygon(axis$at(grid), bands[1, ], bands[5, ], "#C6DBEF")
  band_polygon(axis$at(grid), bands[2, ], bands[4, ], "#6BAED6")
  graphics::lines(axis$at(grid), bands[3, ], col = "#08519C", lty = 2)
  graphics::lines(axis$at(c(observed, end)), c(seq_along(observed),
                                               length(observed)),
                  type = "s", lwd = 2)
  graphics::legend("topleft", c("data", "simulated median", "50% band",
                                "95% band"),
                   col = c("black", "#08519C", "#6BAED6", "#C6DBEF"),
                   lty = c(1, 2, NA, NA), lwd = c(2, 1, NA, NA),
                   pch = c(NA, NA, 15, 15), pt.cex = 2, bty = "n")
  predictive_histogram(sizes, length(observed), "final size",
                       "Final size")
  predictive_histogram(durations, diff(range(observed)),
                       if (clock$class == "numeric") {
                         "time from first to last removal"
                       } else "days from first to last removal",
                       "Duration")
  invisible(fit)
}

band_polygon <- function(x, lower, upper, col) {
  graphics::polygon(c(x, rev(x)), c(lower, rev(upper)), col = col,
                    border = NA)
}

# A predictive distribution with the observed value and the predictive
# probability of a value at least as large.
predictive_histogram <- function(values, observed, label, title) {
  p <- mean(values >= observed)
  graphics::hist(values, breaks = 30, col = "#6BAED6", border = "white",
                 xlim = range(values, observed), xlab = label,
                 main = sprintf("%s: P(simulated >= data) = %.2f", title,
                                p))
  graphics::abline(v = observed, lwd = 2, col = "firebrick")
}

# Posterior incidence with its band over the removals per interval, and
# the number of infectives with its band, as step functions over the
# intervals. The time axis starts where some draw has an infection.
plot_curve <- function(fit, curve) {
  clock <- fit_clock(fit)
  axis <- time_axis(clock)
  curve$time <- as.double(clock$to_days(curve$time))
  width <- attr(curve, "width")
  level <- attr(curve, "level")
  incidence <- curve[curve$quantity == "incidence", ]
  infectious <- curve[curve$quantity == "infectious", ]
  edges <- c(incidence$time, max(incidence$time) + width)
  removed <- tabulate(findInterval(removal_days(fit), edges),
                      nrow(incidence))
  shown <- range(which(incidence$upper > 0 | infectious$upper > 0 |
                         removed > 0))
  xlim <- c(edges[shown[1]], edges[shown[2] + 1])

  old <- graphics::par(no.readonly = TRUE)
  on.exit(graphics::par(old), add = TRUE)
  graphics::par(mfrow = c(2, 1), mar = c(4, 4, 2.5, 1))
  band_label <- sprintf("%g%% band", 100 * level)
  red <- grDevices::adjustcolor("firebrick", 0.25)
  blue <- grDevices::adjustcolor("steelblue", 0.3)
  unit <- if (clock$class == "numeric") "unit of time" else "day"
  axis$plot(xlim, c(0, max(incidence$upper, removed)),
            ylab = if (width == 1) paste("cases per", unit) else
              sprintf("cases per %g %ss", width, sub(" of time", "", unit)),
            main = "New infections (posterior) and removals (data)")
  at_edges <- axis$at(edges)
  graphics::rect(at_edges[-length(edges)], 0, at_edges[-1], removed,
                 col = "grey85", border = "grey60")
  step_band(at_edges, incidence$lower, incidence$upper, red)
  step_line(at_edges, incidence$mean, col = "firebrick", lwd = 2)
  step_line(at_edges, incidence$median, col = "firebrick", lty = 3)
  graphics::legend("topleft", c("infections: mean", "median", band_label,
                                 "removals"),
                   col = c("firebrick", "firebrick", red, "grey85"),
                   lty = c(1, 3, NA, NA), lwd = c(2, 1, NA, NA),
                   pch = c(NA, NA, 15, 15), pt.cex = 2, bg = "white",
                   box.col = "grey80")

  axis$plot(xlim, c(0, max(infectious$upper)), ylab = "infectives",
            main = "Number of infectives (posterior)")
  step_band(at_edges, infectious$lower, infectious$upper, blue)
  step_line(at_edges, infectious$mean, col = "steelblue", lwd = 2)
  step_line(at_edges, infectious$median, col = "steelblue", lty = 3)
  graphics::legend("topleft", c("mean", "median", band_label),
                   col = c("steelblue", "steelblue", blue),
                   lty = c(1, 3, NA), lwd = c(2, 1, NA),
                   pch = c(NA, NA, 15), pt.cex = 2, bg = "white",
                   box.col = "grey80")
  invisible(fit)
}

# A band and a line constant over each interval [edge k, edge k + 1).
step_band <- function(edges, lower, upper, col) {
  graphics::rect(edges[-length(edges)], lower, edges[-1], upper, col = col,
                 border = NA)
}

step_line <- function(edges, values, ...) {
  graphics::lines(edges, c(values, values[length(values)]), type = "s",
                  ...)
}

# The time axis of a fit's pages: times in days are drawn at the
# coordinates of the data's own class (a Date counts days, a POSIXct
# seconds), so that the axis shows dates when the data were dates.
time_axis <- function(clock) {
  list(
    at = function(days) as.double(unclass(clock$from_days(days))),
    plot = function(days, y, ...) {
      if (clock$class == "numeric") {
        graphics::plot(days, y, type = "n", xlab = "time", ...)
        return(invisible())
      }
      # R's own date axis labels only a few months over a season; the
      # pretty dates of the range, labelled as pretty() suggests, read
      # better.
      times <- clock$from_days(days)
      graphics::plot(times, y, type = "n", xlab = "date", xaxt = "n", ...)
      ticks <- pretty(times, n = 8)
      at <- as.double(unclass(ticks))
      inside <- at >= graphics::par("usr")[1] & at <= graphics::par("usr")[2]
      graphics::axis(1, at = at[inside],
                     labels = attr(ticks, "labels")[inside])
    }
  )
}

# plot(fit, which = "predictive", simulations =, nsim =, seed =,
# take_off =, min_cases =).
plot_fit_predictive <- function(x, simulations = NULL, nsim = 200,
                                seed = NULL, take_off = TRUE,
                                min_cases = NULL) {
  if (is.null(simulations)) {
    simulations <- stats::simulate(x, nsim = nsim, seed = seed,
                                   take_off = take_off,
                                   min_cases = min_cases)
  } else if (!is.data.frame(simulations) ||
             !all(c("simulation", "removal") %in% names(simulations))) {
    stop_arg("simulations", "must be the data frame that simulate(fit) ",
             "returns")
  }
  died_out <- attr(simulations, "died_out")
  min_cases <- attr(simulations, "min_cases")
  if (!is.null(died_out) && !is.null(min_cases)) {
    message(if (min_cases > 1) {
      sprintf(paste0("Predictive check conditioned on outbreaks of at least ",
                     "%d cases: %.1f%% of the simulated runs died out ",
                     "before and were drawn again (take_off = FALSE keeps ",
                     "them)"), min_cases, 100 * died_out)
    } else {
      "Predictive check of every simulated run, minor outbreaks included"
    })
  }
  plot_predictive(x, simulations)
}

# plot(fit, which = "curve", width =, level =).
plot_fit_curve <- function(x, width = 1, level = 0.95) {
  plot_curve(x, epidemic_curve(x, width = width, level = level))
}
