# Removal times as the user gives them (numbers, dates, date-times, a data
# frame column, in any order) and back.
#
# The samplers work on sorted numbers in days; `removal_data()` records how
# to get there and `in_user_time()` / `in_user_order()` undo it, so that
# every per-case result comes back in the user's units and case order.

removal_data <- function(removals, column, arg = "removals", min_length) {
  if (is.data.frame(removals)) {
    if (!is.character(column) || length(column) != 1L || is.na(column)) {
      stop_arg("removal_column", "must be a single column name")
    }
    if (!column %in% names(removals)) {
      stop_arg(arg, "is a data frame without a column \"", column,
               "\"; name the column of removal times with `removal_column`")
    }
    arg <- sprintf("%s$%s", arg, column)
    removals <- removals[[column]]
  }
  check_removal_class(removals, arg)
  clock <- time_clock(removals, arg)
  if (length(removals) == 1L && min_length > 1L) {
    stop_arg(arg, "holds a single removal time: with one case no ",
             "infection is observed, so neither beta nor the infectious ",
             "period (nor R0) can be estimated from it; the samplers need ",
             "at least ", min_length, " cases")
  }
  days <- check_times(clock$to_days(removals), arg, min_length = min_length)
  order <- order(days)
  list(days = days, sorted = days[order], order = order, clock = clock)
}

# Removal times in a form that is not times, or with gaps: each refused
# with what to do about it, since these are the ways real data arrive.
check_removal_class <- function(x, arg) {
  if (is.factor(x)) {
    stop_arg(arg, "is a factor, whose values are labels, not times. ",
             "Convert it first: as.Date(as.character(x)) for dates such ",
             "as \"1967-01-10\", as.numeric(as.character(x)) for numbers ",
             "(as.numeric(x) alone gives the level codes); or read the ",
             "data with stringsAsFactors = FALSE")
  }
  if (is.character(x)) {
    stop_arg(arg, "is character (for example \"", x[!is.na(x)][1],
             "\"), not times. Convert it first: as.Date(x) for dates ",
             "such as \"1967-01-10\" (as.Date(x, format = \"%d/%m/%Y\") ",
             "for other layouts), as.POSIXct(x) for date-times, ",
             "as.numeric(x) for numbers")
  }
  if (is.list(x) && !is.data.frame(x)) {
    stop_arg(arg, "is a list, not a vector of times. Give a numeric, ",
             "Date or POSIXct vector (unlist(x) if each element holds one ",
             "time), or a data frame with the times in the column named by ",
             "`removal_column`")
  }
  if ((is.numeric(x) || inherits(x, c("Date", "POSIXct"))) && anyNA(x)) {
    missing <- which(is.na(x))
    stop_arg(arg, "has ", length(missing), " missing value",
             if (length(missing) > 1) "s", " (NA, at position",
             if (length(missing) > 1) "s", " ",
             paste(utils::head(missing, 5), collapse = ", "),
             if (length(missing) > 5) ", ...", "). Every case needs its ",
             "removal time: drop the cases without one first, for example ",
             "x[!is.na(x)], or data[!is.na(data$removal), ] for a data ",
             "frame")
  }
  invisible(x)
}

# How times of one class map to days and back: Date and POSIXct count days
# (POSIXct in fractions of a day), numbers are used as they are.
time_clock <- function(x, arg) {
  if (inherits(x, "Date")) {
    return(list(class = "Date",
                to_days = function(t) as.double(unclass(t)),
                from_days = function(d) structure(d, class = "Date")))
  }
  if (inherits(x, "POSIXct")) {
    tz <- attr(x, "tzone")
    return(list(class = "POSIXct",
                to_days = function(t) as.double(unclass(t)) / 86400,
                from_days = function(d) {
                  .POSIXct(d * 86400, tz = if (is.null(tz)) "" else tz)
                }))
  }
  if (is.numeric(x) && !is.object(x)) {
    return(list(class = "numeric", to_days = as.double,
                from_days = identity))
  }
  stop_arg(arg, "must be a numeric vector, a Date or POSIXct vector, or a ",
           "data frame with a column of them, not ", class(x)[1])
}

# A per-case input (bounds, starting times) given in the removals' units
# and case order, as sorted days. Dates must come with dates.
case_times_in_days <- function(x, data, arg, what = "time") {
  if (is.null(x)) return(NULL)
  if (data$clock$class != "numeric" && !inherits(x, data$clock$class)) {
    stop_arg(arg, "must be ", data$clock$class, " times like the removals, ",
             "not ", class(x)[1])
  }
  if (data$clock$class == "numeric" && is.object(x)) {
    stop_arg(arg, "must be numeric like the removals, not ", class(x)[1])
  }
  days <- check_times(data$clock$to_days(x), arg)
  n <- length(data$days)
  if (length(days) != n) {
    stop_arg(arg, "must hold one ", what, " per removal time (", n, "), not ",
             length(days))
  }
  days[data$order]
}

# A single time (not per case) in the removals' units, as days.
time_in_days <- function(x, data, arg) {
  if (data$clock$class != "numeric" && inherits(x, data$clock$class)) {
    x <- data$clock$to_days(x)
  }
  x <- check_times(x, arg)
  if (length(x) != 1L) stop_arg(arg, "must be a single time")
  x
}

# Per-case results of the sampler (sorted order, days) in the user's case
# order and units. Columns of a draws matrix are cases.
in_user_order <- function(x, data) {
  if (is.null(x)) return(NULL)
  back <- order(data$order)
  if (is.matrix(x)) x[, back, drop = FALSE] else x[back]
}

in_user_time <- function(x, data) {
  if (is.null(x)) return(NULL)
  data$clock$from_days(in_user_order(x, data))
}

# The samplers integrate S * I over the outbreak, about span * population *
# cases, and place infections up to a few spans before the first removal;
# beyond what a double holds (with room for those sums) every draw of beta
# would be 0 and the likelihoods -Inf.
check_removal_scale <- function(data, susceptibles, arg = "removals") {
  n <- length(data$sorted)
  span <- data$sorted[n] - data$sorted[1]
  if (!is.finite(span) || 4 * span * (as.double(susceptibles) + n) * n >
      .Machine$double.xmax / 1e8) {
    stop_arg(arg, "span ", format(span), " time units (from ",
             format(data$sorted[1]), " to ", format(data$sorted[n]),
             "): with ", susceptibles, " susceptibles and ", n, " cases the ",
             "infection pressure, about span x population x cases, would ",
             "overflow a double; give the times in larger units")
  }
  invisible(data)
}
