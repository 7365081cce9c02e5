#' Line lists: what is known of each case beyond its removal
#'
#' Most line lists record more than the removal (the end of the
#' infectious period) of each case: the day symptoms began, sometimes a
#' known exposure, and dates rounded to the day. The labelled engines of
#' [sir_mcmc()] and [seir_mcmc()] take such information, case by case and
#' in any mix, as bounds on the unobserved times:
#' * `onset`: the start of infectiousness is known (for SEIR models the end
#'   of the latent period; for SIR models, where infectiousness starts at
#'   infection, the infection time);
#' * `onset_window`: the start of infectiousness lies between two times;
#' * `infection_window`: the infection lies between two times (in SIR
#'   models it bounds the same time as the two above).
#'
#' Each is the name of a column of `removals` (a data frame: one name for
#' `onset`, two for a window, its earliest and latest time), or the times
#' themselves (a vector of one time per case for `onset`, a list or data
#' frame of two such vectors for a window). Times are in the removals'
#' units and of their class (numbers, `Date` or `POSIXct`). `NA` means
#' nothing is known: a case with `NA` onset, or a window end `NA`, is bounded
#' only by the others and by the model. Cases with nothing extra behave as
#' without a line list.
#'
#' The bounds restrict the support of the complete-data likelihood (see
#' [labelled_seir_loglik()]): every history the sampler visits keeps them,
#' known times never move, and the proposals of single cases are drawn from
#' the period distributions restricted to the windows (their densities in
#' the acceptance ratio). Information that contradicts itself or the
#' removals (an onset after the removal, a window whose earliest time is
#' after its latest, windows that exclude every possible history) is an
#' error naming the case (its row) and the columns.
#'
#' With `rounded_to_day = TRUE` every recorded time of the line list is
#' known only to its day: a known onset on day `k` (a number of days, or
#' the `Date`) lies in `[k, k + 1]`, and a window `[e, l]` becomes
#' `[floor(e), floor(l) + 1]`, and each removal on day `k` lies in
#' `[k, k + 1]`: the removal times become unobserved too, tied removals
#' and all, each moved within its day by the sampler (a uniform proposal
#' within the day, its history scored from scratch, so a sweep costs
#' \eqn{O(n^2 \log n)}{O(n^2 log n)} and the moves of the infection times sum
#' the infectors out at any size). A fit so made cannot be continued by
#' [update()][update.contagium_fit()], whose chains restart from the
#' infection times alone.
#'
#' @param onset The known start of infectiousness of each case: a column
#'   name of `removals`, or one time per case (`NA` where unknown).
#' @param onset_window A window for the start of infectiousness: two column
#'   names of `removals` (earliest, latest), or a list of two vectors.
#' @param infection_window A window for the infection time, as
#'   `onset_window`.
#' @param rounded_to_day If `TRUE`, each time of the line list is known only
#'   to its day (see Details). Default `FALSE`.
#' @name line_list
#' @examples
#' # Abakaliki with the first five cases' infections known to lie in the
#' # two weeks before their removals
#' cases <- abakaliki
#' cases$earliest <- ifelse(cases$case <= 5, cases$removal_day - 14, NA)
#' cases$latest <- ifelse(cases$case <= 5, cases$removal_day, NA)
#' fit <- sir_mcmc(cases, susceptibles = 119, removal_column = "removal_day",
#'                 infection_window = c("earliest", "latest"),
#'                 iterations = 2000, chains = 2, seed = 1)
#' summary(fit)
NULL

# What a line list says about each case beyond its removal: the start of
# infectiousness known (`onset`), or known to lie in a window
# (`onset_window`), and a window for the infection (`infection_window`),
# each optionally known only to its day. The labelled engines take them as
# windows [earliest, latest] on the two unobserved times of each case (in
# SIR the start of infectiousness is the infection, so all three bound the
# same time); -Inf and Inf where nothing is known.

# The windows of every case in the sampler's (sorted) order and days, or
# NULL when nothing beyond the removals is given. `removals` is the user's
# argument (a data frame when columns are named), `data` its removal_data().
line_list_windows <- function(removals, data, onset = NULL,
                              onset_window = NULL, infection_window = NULL,
                              rounded_to_day = FALSE, model = "SIR") {
  rounded_to_day <- check_flag(rounded_to_day, "rounded_to_day")
  if (is.null(onset) && is.null(onset_window) && is.null(infection_window) &&
      !rounded_to_day) {
    return(NULL)
  }
  n <- length(data$days)
  none <- list(earliest = rep(-Inf, n), latest = rep(Inf, n),
               labels = c(NA_character_, NA_character_))
  known <- if (!is.null(onset)) {
    x <- line_list_columns(onset, removals, data, "onset", 1L)
    list(earliest = x$times[[1]], latest = x$times[[1]],
         labels = rep(x$labels, 2))
  }
  window_of <- function(x, arg) {
    if (is.null(x)) return(NULL)
    x <- line_list_columns(x, removals, data, arg, 2L)
    list(earliest = x$times[[1]], latest = x$times[[2]], labels = x$labels)
  }
  onset_w <- window_of(onset_window, "onset_window")
  infection_w <- window_of(infection_window, "infection_window")
  for (w in list(known, onset_w, infection_w)) {
    if (is.null(w)) next
    check_window_order(w, data)
  }
  unbounded <- function(w) {
    if (is.null(w)) return(w)
    w$earliest[is.na(w$earliest)] <- -Inf
    w$latest[is.na(w$latest)] <- Inf
    w
  }
  known <- unbounded(known)
  onset_w <- unbounded(onset_w)
  infection_w <- unbounded(infection_w)
  day_window <- function(w) {
    if (is.null(w) || !rounded_to_day) return(w)
    w$earliest <- floor(w$earliest)
    w$latest <- floor(w$latest) + 1
    w
  }
  known <- day_window(known)
  onset_w <- day_window(onset_w)
  infection_w <- day_window(infection_w)
  onsets <- none
  for (w in list(known, onset_w)) {
    if (!is.null(w)) onsets <- intersect_windows(onsets, w, data)
  }
  infections <- if (is.null(infection_w)) none else infection_w
  if (model == "SIR") {
    # One unobserved time per case: every window bounds the infection.
    onsets <- intersect_windows(onsets, infections, data)
    infections <- none
  }
  # Removals known to their day lie within it.
  removal <- if (rounded_to_day) {
    list(earliest = floor(data$days), latest = floor(data$days) + 1,
         labels = c("the removal day", "the removal day"))
  }
  latest_removal <- if (rounded_to_day) removal$latest else data$days
  check_before_removal(onsets, data, latest_removal)
  check_before_removal(infections, data, latest_removal)
  sorted <- function(w) {
    if (is.null(w)) return(NULL)
    list(earliest = w$earliest[data$order], latest = w$latest[data$order],
         labels = w$labels)
  }
  list(onset = sorted(onsets), infection = sorted(infections),
       removal = sorted(removal), model = model,
       rounded_to_day = rounded_to_day)
}

# Column names of the line list (`removals` as a data frame), or the
# vectors themselves: `count` of them (one known time, or the two ends of
# a window), in the removals' units, NA where a case has no bound.
line_list_columns <- function(x, removals, data, arg, count) {
  what <- if (count == 1L) "a column name" else
    "two column names (earliest, latest)"
  if (is.character(x)) {
    if (length(x) != count || anyNA(x)) {
      stop_arg(arg, "must be ", what, " of `removals`, or ",
               if (count == 1L) "one time per case" else
                 "a list or data frame of two vectors (earliest, latest)")
    }
    if (!is.data.frame(removals)) {
      stop_arg(arg, "names column", if (count > 1) "s", " (",
               paste0("\"", x, "\"", collapse = ", "), ") but `removals` ",
               "is not a data frame")
    }
    absent <- setdiff(x, names(removals))
    if (length(absent)) {
      stop_arg(arg, "names a column \"", absent[1], "\" that `removals` ",
               "does not have")
    }
    values <- lapply(x, function(column) removals[[column]])
    labels <- sprintf("`%s` (column \"%s\")", arg, x)
  } else if (count == 1L) {
    values <- list(x)
    labels <- sprintf("`%s`", arg)
  } else {
    if (!is.list(x) || length(x) != 2L) {
      stop_arg(arg, "must be ", what, " of `removals`, or a list or data ",
               "frame of two vectors (earliest, latest), not ",
               class(x)[1])
    }
    values <- unname(as.list(x))
    labels <- sprintf("`%s` (%s)", arg, c("earliest", "latest"))
  }
  n <- length(data$days)
  times <- Map(function(v, label) {
    line_list_days(v, data, label, n)
  }, values, labels)
  list(times = unname(times), labels = labels)
}

# One per-case vector in days, NA allowed (no bound: -Inf for an earliest
# time, Inf for a latest, set by the caller through `fill`).
line_list_days <- function(v, data, label, n) {
  if (data$clock$class != "numeric" && !inherits(v, data$clock$class) &&
      !all(is.na(v))) {
    stop(label, " must hold ", data$clock$class, " times like the ",
         "removals, not ", class(v)[1], call. = FALSE)
  }
  if (data$clock$class == "numeric" && !(is.numeric(v) && !is.object(v)) &&
      !all(is.na(v))) {
    stop(label, " must be numeric like the removals, not ", class(v)[1],
         call. = FALSE)
  }
  if (length(v) != n) {
    stop(label, " must hold one time per case (", n, "), not ", length(v),
         call. = FALSE)
  }
  days <- if (all(is.na(v))) rep(NA_real_, n) else
    as.double(data$clock$to_days(v))
  if (any(is.infinite(days))) {
    stop(label, " must be finite or NA (no bound); case ",
         which(is.infinite(days))[1], " is ", days[is.infinite(days)][1],
         call. = FALSE)
  }
  days
}

# NA ends of a window bound nothing; an earliest time after the latest is
# refused.
check_window_order <- function(w, data) {
  e <- ifelse(is.na(w$earliest), -Inf, w$earliest)
  l <- ifelse(is.na(w$latest), Inf, w$latest)
  bad <- which(e > l)
  if (length(bad)) {
    k <- bad[1]
    stop("case ", k, ": ", w$labels[1], " ", format_day(e[k], data),
         " is after ", w$labels[2], " ", format_day(l[k], data),
         call. = FALSE)
  }
  invisible(TRUE)
}

intersect_windows <- function(a, b, data) {
  fill <- function(x, value) ifelse(is.na(x), value, x)
  earliest <- pmax(fill(a$earliest, -Inf), fill(b$earliest, -Inf))
  latest <- pmin(fill(a$latest, Inf), fill(b$latest, Inf))
  bad <- which(earliest > latest)
  if (length(bad)) {
    k <- bad[1]
    which_late <- if (fill(a$earliest, -Inf)[k] >= fill(b$earliest, -Inf)[k])
      a$labels[1] else b$labels[1]
    which_early <- if (fill(a$latest, Inf)[k] <= fill(b$latest, Inf)[k])
      a$labels[2] else b$labels[2]
    stop("case ", k, ": ", which_late, " (", format_day(earliest[k], data),
         ") is after ", which_early, " (", format_day(latest[k], data),
         "): the information on this case contradicts itself",
         call. = FALSE)
  }
  labels <- ifelse(is.na(a$labels), b$labels, a$labels)
  labels[!is.na(b$labels) & !is.na(a$labels)] <-
    paste(a$labels, "and", b$labels)[!is.na(b$labels) & !is.na(a$labels)]
  list(earliest = earliest, latest = latest, labels = labels)
}

# Every bounded time must be able to come before its case's removal.
check_before_removal <- function(w, data, removal = data$days) {
  bad <- which(w$earliest >= removal)
  if (length(bad)) {
    k <- bad[1]
    stop("case ", k, ": ", w$labels[1], " (", format_day(w$earliest[k], data),
         ") is not before its removal (", format_day(removal[k], data),
         ")", call. = FALSE)
  }
  invisible(TRUE)
}

format_day <- function(day, data) {
  if (!is.finite(day)) return(format(day))
  format(data$clock$from_days(day))
}

# The windows as the native code takes them, shifted by `origin`.
native_windows <- function(w, origin) {
  if (all(w$earliest == -Inf & w$latest == Inf)) return(NULL)
  list(earliest = as.double(w$earliest - origin),
       latest = as.double(w$latest - origin))
}

# Whether a history (sorted order, shifted by `origin` like the windows'
# native form) lies within the windows.
within_windows <- function(times, w, origin = 0) {
  all(times >= w$earliest - origin & times <= w$latest - origin)
}

# The windows given to a likelihood, as vectors in the order of the
# removal times given (numbers, not shifted).
loglik_windows <- function(removal_times, onset, onset_window,
                           infection_window, model, labelled) {
  if (is.null(onset) && is.null(onset_window) && is.null(infection_window)) {
    return(NULL)
  }
  if (!labelled) {
    stop_arg(if (!is.null(onset)) "onset" else if (!is.null(onset_window))
               "onset_window" else "infection_window",
             "needs `labelled = TRUE`: windows are those of the labelled ",
             "history")
  }
  removal <- as.double(removal_times)
  data <- list(days = removal, sorted = removal,
               order = seq_along(removal), clock = time_clock(removal, ""))
  line_list_windows(NULL, data, onset, onset_window, infection_window,
                    FALSE, model)
}

# Whether the windows bound any onset or infection time.
has_time_bounds <- function(windows) {
  !is.null(windows) &&
    (!is.null(native_windows(windows$onset, 0)) ||
       !is.null(native_windows(windows$infection, 0)))
}
