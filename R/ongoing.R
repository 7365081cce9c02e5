# Outbreaks observed until a time before their end (`observed_until`):
# the cases infected and not yet removed then are part of the state, their
# number the variable "unremoved" of the draws. The SIR sampler is in
# src/labelled/ongoing_sir_sampler.h.

# Additions and deletions of unremoved cases per sweep: one, plus this
# fraction of the removed cases.
ongoing_jump_fraction <- 0.5

# The observation end in days (the removals' clock), checked against the
# removals: not before any of them, and a warning when so long after the
# last that the outbreak is probably over (no removal in more than three
# times the longest gap between two successive removals so far).
check_observed_until <- function(x, data, arg = "observed_until") {
  if (is.null(x)) return(NULL)
  clock <- data$clock
  if (clock$class == "numeric" && is.object(x)) {
    stop_arg(arg, "must be a number like the removals, not a ", class(x)[1])
  }
  if (clock$class != "numeric" && !inherits(x, clock$class)) {
    stop_arg(arg, "must be a ", clock$class, " like the removals, not ",
             describe_value(x))
  }
  if (length(x) != 1L || anyNA(x)) {
    stop_arg(arg, "must be a single time, not ", describe_value(x))
  }
  until <- time_in_days(x, data, arg)
  sorted <- data$sorted
  n <- length(sorted)
  shown <- function(days) format(clock$from_days(days))
  if (until < sorted[1]) {
    stop_arg(arg, "(", shown(until), ") comes before the first removal (",
             shown(sorted[1]), "): nothing would be observed")
  }
  if (until < sorted[n]) {
    later <- sum(sorted > until)
    stop_arg(arg, "(", shown(until), ") comes before ", later,
             " of the removals (the last at ", shown(sorted[n]), "): every ",
             "removal in the data must be observed by then; drop the later ",
             "ones to fit the outbreak as it stood at ", shown(until))
  }
  gap <- max(diff(sorted), 0)
  if (gap > 0 && until - sorted[n] > 3 * gap) {
    warning(sprintf(paste0(
      "`%s` (%s) comes %s days after the last removal (%s), more than ",
      "three times the longest gap between removals (%s days): the ",
      "outbreak is probably over, and a fit without `%s` says the same ",
      "more simply"), arg, shown(until), format(until - sorted[n]),
      shown(sorted[n]), format(gap), arg), call. = FALSE)
  }
  until
}

# The native chain of an ongoing SIR outbreak, from the setup and starting
# state of a labelled one and the unremoved cases to start from (none by
# default).
ongoing_sir_chain <- function(setup, state, until, unremoved = NULL) {
  model <- c(setup$model_list, list(observedUntil = as.double(until)))
  state$unremovedTimes <- as.double(unremoved)
  options <- c(setup$options, list(jumpFraction = ongoing_jump_fraction))
  .Call(C_labelledOngoingSIRChain, setup$removals, setup$population, model,
        state, options)
}

# The unremoved cases' infection times of each kept draw, from the native
# buffer (all draws one after the other, in the sampler's time) and the
# draws' numbers of them: a list of one vector per draw, in days.
unremoved_draw_list <- function(buffer, counts, origin) {
  split(buffer + origin, factor(rep.int(seq_along(counts), counts),
                                levels = seq_along(counts)))
}

# The log-likelihood of a labelled SIR history observed until `until`:
# removed cases' infections and removals, unremoved cases' infections.
ongoing_terms <- function(infection, removal, unremoved, until, population,
                          parameters = c(1, 1, 1), period = 0L) {
  out <- .Call(C_labelledOngoingLoglikSIR, as.double(infection),
               as.double(removal), as.double(unremoved), as.double(until),
               as.double(population), as.integer(period),
               as.double(parameters))
  list(log_likelihood = out[1], pressure = out[2], log_counts = out[3],
       zero_counts = out[4])
}

# `init$unremoved_times`: infection times of cases not yet removed, in the
# removals' clock, each before the observation end, as days.
check_unremoved_start <- function(x, data, until, population,
                                  arg = "init$unremoved_times") {
  if (is.null(x)) return(NULL)
  if (is.null(until)) {
    stop_arg(arg, "applies only to an outbreak observed until a given time ",
             "(`observed_until`)")
  }
  clock <- data$clock
  if (clock$class != "numeric" && !inherits(x, clock$class)) {
    stop_arg(arg, "must be ", clock$class, " times like the removals, not ",
             describe_value(x))
  }
  if (clock$class == "numeric" && is.object(x)) {
    stop_arg(arg, "must be numeric like the removals, not a ", class(x)[1])
  }
  days <- if (length(x)) check_times(clock$to_days(x), arg) else double()
  late <- which(days >= until)
  if (length(late)) {
    stop_arg(arg, "puts unremoved case ", late[1], " at or after the end ",
             "of observation (`observed_until`): an unremoved case is ",
             "infected before it")
  }
  free <- population - length(data$sorted)
  if (length(days) > free) {
    stop_arg(arg, "holds ", length(days), " cases, more than the ", free,
             " individuals the population leaves beside the removed cases")
  }
  days
}

# A starting history seen until `until` (shifted days) with the given
# unremoved cases: the given infection times, or random ones redrawn
# until every infection after the first finds an infective.
ongoing_start <- function(times, unremoved, shifted, until, population,
                          max_tries = 200L) {
  possible <- function(times) {
    ongoing_terms(times, shifted, unremoved, until,
                  population)$zero_counts == 1
  }
  if (!is.null(times)) {
    if (!possible(times)) {
      stop_arg("init$unremoved_times", "with `init$infection_times` is not ",
               "a possible history: some infection after the earliest ",
               "finds no infective")
    }
    return(times)
  }
  for (try in seq_len(max_tries)) {
    times <- random_labelled_start(shifted, population)
    if (possible(times)) return(times)
  }
  stop_arg("init$unremoved_times", "leaves no possible history with the ",
           "random starts tried: some unremoved infection finds no ",
           "infective; give `init$infection_times` as well")
}
