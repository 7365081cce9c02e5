# Starting histories within a line list's windows (sorted order, shifted
# time). Cases are placed one at a time: first the index case, the one
# that can become infectious earliest, each next one at an infection time at which an
# already placed case is infectious, chosen among the cases that can be
# placed at the earliest time. A first pass aims every case at periods
# drawn around the removals' spread (so that chains start apart); when it
# gets stuck, a second pass places every time as early as its windows
# allow, which infects nobody later than needed and so finds a possible
# history whenever this greedy order can; if it cannot, the error names a
# case that no placed case can infect.

# removal: removal times; onset, infection: windows list(earliest, latest)
# (infection ignored for SIR); length: a fixed latent period, or NULL;
# latent, period: preferred periods of every case (latent ignored for SIR
# and fixed latent periods). Returns list(infection, onset).
windowed_history <- function(removal, onset, infection, sir, length = NULL,
                             latent, period, labels = NULL, case_of = NULL) {
  n <- length(removal)
  span <- max(diff(range(removal)), 1)
  eps <- span * 1e-7
  fixed <- !is.null(length)
  # The range of each case's infection time that leaves room for its onset
  # (the start of infectiousness) within its window and before its removal.
  onset_high <- pmin(onset$latest, removal - eps)
  if (sir) {
    low <- onset$earliest
    high <- onset_high
  } else if (fixed) {
    low <- pmax(infection$earliest, onset$earliest - length)
    high <- pmin(infection$latest, onset_high - length)
  } else {
    low <- infection$earliest
    high <- pmin(infection$latest, onset_high - eps)
    high[onset$earliest > onset_high] <- -Inf
  }
  finite <- c(removal, low[is.finite(low)], high[is.finite(high)])
  floor_time <- min(finite) - 2 * span - (if (fixed) length else 0)
  low[low == -Inf] <- floor_time
  empty <- which(low > high)
  if (length(empty)) {
    stop_windows(empty[1], "leave no time for its infection before its ",
                 "start of infectiousness and removal", labels = labels,
                 case_of = case_of)
  }
  place_onset <- function(c, t, earliest) {
    if (sir) return(t)
    if (fixed) return(t + length)
    lo <- max(onset$earliest[c], t + eps)
    hi <- onset_high[c]
    if (earliest) lo else min(max(t + latent[c], lo), hi)
  }
  wanted <- removal - period - if (sir || fixed) 0 else latent
  attempt <- function(earliest) {
    inf <- rep(NA_real_, n)
    ons <- rep(NA_real_, n)
    # Each unplaced case's best infection time so far and its earliest.
    best <- rep(NA_real_, n)
    first_at <- rep(Inf, n)
    # The index case infects nobody before its own onset: the case that
    # can become infectious earliest.
    earliest_onset <- if (sir) low else if (fixed) low + length else
      pmax(onset$earliest, low + eps)
    index <- which.min(earliest_onset)
    t0 <- if (earliest) low[index] else
      min(max(wanted[index], low[index]), high[index])
    placed <- rep(FALSE, n)
    place <- function(c, t) {
      inf[c] <<- t
      ons[c] <<- place_onset(c, t, earliest)
      placed[c] <<- TRUE
      # The new infectious stretch (ons[c], removal[c]] for every other case.
      open <- !placed
      a <- pmax(low, ons[c] + eps)
      b <- pmin(high, removal[c])
      ok <- open & a <= b
      first_at[ok] <<- pmin(first_at[ok], a[ok])
      aim <- pmin(pmax(wanted, a), b)
      better <- ok & (is.na(best) | abs(aim - wanted) < abs(best - wanted))
      best[better] <<- aim[better]
    }
    place(index, t0)
    for (step in seq_len(n - 1)) {
      candidates <- which(!placed & is.finite(first_at))
      if (!length(candidates)) {
        return(list(stuck = which(!placed)))
      }
      c <- candidates[which.min(first_at[candidates])]
      place(c, if (earliest) first_at[c] else best[c])
    }
    list(infection = inf, onset = ons)
  }
  history <- attempt(FALSE)
  if (!is.null(history$stuck)) history <- attempt(TRUE)
  if (!is.null(history$stuck)) {
    stop_windows(history$stuck[1], "leave no time for its infection at ",
                 "which another case is infectious", labels = labels,
                 case_of = case_of)
  }
  history
}

stop_windows <- function(c, ..., labels, case_of) {
  k <- if (is.null(case_of)) c else case_of[c]
  given <- labels[!is.na(labels)]
  stop("no possible history within the line list's windows: the times ",
       "given for case ", k,
       if (length(given)) paste0(" (", paste(unique(given), collapse = ", "),
                                 ")"),
       " ", ..., call. = FALSE)
}

# The preferred periods of a random start, as the unbounded starts draw
# them: the infectious period around a random fraction of the removals'
# spread, the latent period likewise (or from its known distribution).
start_periods <- function(removal, model = NULL) {
  n <- length(removal)
  span <- max(diff(range(removal)), 1e-3 * max(1, abs(removal)))
  if (is.null(model)) {
    scale <- span * exp(stats::runif(1, log(1 / 30), 0))
    return(list(period = scale * stats::rgamma(n, 2, 2), latent = rep(0, n)))
  }
  scale <- span / sqrt(n) * exp(stats::runif(1, -0.7, 0.7))
  latent <- if (model$family == "fixed") rep(model$length, n) else
    if (model$estimated) stats::rexp(n, 1 / scale) else
      switch(model$family,
             exponential = stats::rexp(n, model$latent_rate),
             gamma = stats::rgamma(n, model$latent_shape, model$latent_rate))
  list(period = stats::rexp(n, 1 / scale) + scale / 100, latent = latent)
}

# A random SEIR start within the windows (sorted order, unshifted days as
# the SEIR engine runs).
seir_history_within <- function(shifted, population, model, windows) {
  preferred <- start_periods(shifted, model)
  history <- windowed_history(
    shifted, windows$onset, windows$infection, sir = FALSE,
    length = if (model$family == "fixed") model$length,
    latent = preferred$latent, period = preferred$period,
    labels = c(windows$onset$labels, windows$infection$labels),
    case_of = windows$data$order)
  if (!labelled_seir_terms(history$infection, history$onset, shifted,
                           population)$feasible) {
    stop("no possible starting history was found within the line list's ",
         "windows; give one in `init`", call. = FALSE)
  }
  history
}

# A given SEIR start must keep every window.
check_start_within <- function(history, windows, origin) {
  for (kind in c("onset", "infection")) {
    times <- if (kind == "onset") history$onset else history$infection
    w <- windows[[kind]]
    out <- which(times < w$earliest - origin | times > w$latest - origin)
    if (length(out)) {
      arg <- if (kind == "onset") "init$latency_times" else
        "init$infection_times"
      stop_arg(arg, "puts case ", windows$data$order[out[1]], " outside its ",
               "window from the line list (",
               paste(unique(stats::na.omit(w$labels)), collapse = ", "), ")")
    }
  }
  invisible(TRUE)
}

# With a fixed latent period each infection window moves to the onsets;
# it must meet the onset window, and leave the infection before the
# removal.
check_windows_latent <- function(windows, model, data) {
  onset <- windows$onset
  infection <- windows$infection
  late <- which(infection$earliest >= pmin(onset$latest, data$sorted))
  if (model$family == "fixed") {
    late <- union(late, which(infection$earliest + model$length >
                                pmin(onset$latest, data$sorted) |
                                infection$latest + model$length <
                                  onset$earliest))
  }
  if (length(late)) {
    k <- sort(late)[1]
    stop("case ", data$order[k], ": the infection window (",
         paste(unique(stats::na.omit(infection$labels)), collapse = ", "),
         ") leaves no time before the start of infectiousness (",
         paste(unique(c(stats::na.omit(onset$labels), "the removal")),
               collapse = ", "), ")",
         if (model$family == "fixed")
           paste0(" with the fixed latent period of ", model$length),
         call. = FALSE)
  }
  invisible(TRUE)
}

# The ordered engine keeps the removals' order for the infections and
# takes no line list.
refuse_line_list_ordered <- function(windows) {
  if (!is.null(windows)) {
    stop_arg(if (all(is.na(windows$onset$labels))) "infection_window" else
               "onset", "needs the labelled engine, `engine = \"labelled\"`")
  }
  invisible(NULL)
}

# Structured fits and outbreaks still under way take no line list yet.
refuse_line_list <- function(line_list, with) {
  given <- names(Filter(function(x) !is.null(x) && !identical(x, FALSE),
                        line_list))
  if (length(given)) {
    stop_arg(given[1], "is not available with `", with, "` yet: those ",
             "fits take the removals alone")
  }
  invisible(NULL)
}

# A chain continues from its final state, which holds no removal times:
# removals known only to their day would restart at the days' middles.
refuse_rounded_removals <- function(setup) {
  if (!is.null(setup$model_list$removalWindows)) {
    stop_arg("object", "was fitted with `rounded_to_day = TRUE`, whose ",
             "removal times move within their days and are not kept in ",
             "the final state: refit with more iterations instead")
  }
  invisible(NULL)
}
