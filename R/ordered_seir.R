# seir_mcmc(engine = "ordered"): the SEIR samplers whose cases keep the
# order of their removals (src/ordered/). The settings, bounds and
# starting history they read are built from the model (R/model.R) exactly
# as they always were, so that their draws do not move.

# The ordered SEIR samplers' own settings: the sampler ("SEIR" with the
# latent rate estimated, "fSEIR" with a fixed latent period, "vSEIR" with
# a known mean), its layout, the bounds of its proposals and the first
# case's direct draw.
ordered_seir_options <- function(model, given) {
  latent <- model$latent
  period <- model$period
  data <- model$data
  susceptibles <- model$susceptibles
  infectious_period <- if (is.null(given$infectious_period)) c(0, Inf) else
    given$infectious_period
  min_latent_period <- if (is.null(given$min_latent_period)) 0 else
    given$min_latent_period
  update_first <- given$update_first
  limits <- check_period_limits(infectious_period, "infectious_period")
  min_latent <- check_nonnegative(min_latent_period, "min_latent_period")
  if (is.null(update_first)) update_first <- period == "exponential"
  update_first <- check_flag(update_first, "update_first")
  m <- latent$mean
  kind <- if (latent$family == "fixed") "fSEIR" else
    if (is.null(m)) "SEIR" else "vSEIR"
  if (period != "exponential" && kind != "fSEIR") {
    stop_arg("period", "\"", period, "\" infectious periods need a fixed ",
             "latent period, `latent = latent_fixed(m)`; with ",
             format(latent), " latent periods only \"exponential\" is ",
             "available")
  }
  layout <- sampler_layout(kind, period)
  # The Weibull sampler has no direct draw: it proposes the first case's
  # times like the others'.
  if (period == "weibull" && update_first) {
    stop_arg("update_first", "must be FALSE with Weibull infectious ",
             "periods: the first case is moved by proposals like the ",
             "others")
  }
  if (kind == "SEIR" && !update_first) {
    stop_arg("update_first", "must be TRUE when the latent rate is ",
             "estimated: the first case's times are always drawn directly")
  }
  if (kind == "fSEIR" && is.finite(limits[2])) {
    stop_arg("infectious_period", "must have maximum Inf with ",
             "latent_fixed(): only the minimum bounds the proposals")
  }
  if (kind == "fSEIR" && min_latent > 0) {
    stop_arg("min_latent_period", "is not used with latent_fixed(), ",
             "where every latent period lasts ", m)
  }
  if (kind == "vSEIR" && min_latent > m) {
    stop_arg("min_latent_period", "(", min_latent, ") must not exceed the ",
             "mean latent period (", m, "), the starting latent period")
  }

  origin <- data$sorted[1]
  shifted <- data$sorted - origin
  n <- length(shifted)
  if (shifted[n] == 0) stop_arg("removals", "must not all be equal")
  check_enough_susceptibles(susceptibles, shifted)
  warn_uninformative_data(shifted, susceptibles)
  first_tied <- sum(shifted == 0)
  if (update_first && first_tied >= 3) {
    warning(first_tied, " cases are removed at the first removal time: the ",
            "direct draw of the first case's times can leave one of them ",
            "without an infective and stop the run with an error",
            if (kind != "SEIR") "; `update_first = FALSE` avoids this",
            call. = FALSE)
  }
  list(kind = kind, layout = layout, limits = limits,
       min_latent = min_latent, update_first = update_first, m = m,
       origin = origin, shifted = shifted,
       earliest_infection = given$earliest_infection)
}

ordered_seir_priors <- function(model, priors) {
  options <- model$options
  if (model$period == "exponential") {
    return(list(native = markov_seir_priors(priors, options$kind,
                                            options$layout)))
  }
  checked <- layout_priors(options$layout, priors)
  options$layout$check(checked$priors, options$update_first)
  checked
}

ordered_seir_fit <- function(model) {
  options <- model$options
  data <- model$data
  susceptibles <- model$susceptibles
  latent <- model$latent
  period <- model$period
  run <- model$run
  chains <- model$chains
  init <- model$init
  kind <- options$kind
  layout <- options$layout
  limits <- options$limits
  min_latent <- options$min_latent
  update_first <- options$update_first
  m <- options$m
  origin <- options$origin
  shifted <- options$shifted
  n <- length(shifted)
  earliest_infection <- options$earliest_infection
  native_priors <- model$priors$native
  markov <- period == "exponential"

  init_defaults <- if (markov) {
    list(infection_rate = NULL, removal_rate = NULL, latency_times = NULL)
  } else {
    empty_options(c("infection_rate", names(layout$init), "latency_times"))
  }
  if (kind == "SEIR") {
    init_defaults <- c(init_defaults, list(latent_rate = NULL,
                                           infection_times = NULL))
  }
  init <- merge_options(init, init_defaults, "init")
  for (name in intersect(c("latency_times", "infection_times"), names(init))) {
    init[[name]] <- case_times_in_days(init[[name]], data,
                                       paste0("init$", name))
  }
  # A fixed latent period leaves proposals a latent period of exactly m.
  min_latent <- if (kind == "fSEIR") m else min_latent
  first_proposed <- kind == "fSEIR" && !update_first
  start <- seir_start(init, shifted, origin, m, min_latent, limits,
                      first_proposed = first_proposed, fixed = kind == "fSEIR")
  # Proposals for cases removed first reach down to an earliest time below
  # the start; chains that start apart share one such bound, below the
  # starts they draw, so that they target the same posterior.
  span <- diff(range(shifted))
  earliest <- if (!is.null(earliest_infection)) {
    time_in_days(earliest_infection, data, "earliest_infection") - origin
  } else if (chains == 1L) {
    min(start$infection) - span
  } else {
    min(start$infection) - 2 * span
  }
  check_seir_start(start, shifted, limits, min_latent, earliest,
                   first_proposed = first_proposed, fixed = kind == "fSEIR",
                   arg = start$arg)
  if (!markov) {
    # The shape's log density takes the log of every infectious period.
    short <- which(shifted - start$latency <= 0)
    if (length(short)) {
      stop_arg(start$arg, "gives case ", short[1], " no infectious period: ",
               "it must become infectious before its removal")
    }
  }

  # The native starting values for a history: the rates the user gave, or
  # ones that match the history (spread at random for chains that start
  # apart).
  start_values <- function(start, dispersed) {
    spread <- if (dispersed) dispersed_rate else identity
    mean_d <- mean(shifted - start$latency)
    values <- init
    if (markov) {
      removal_rate <- if (is.null(init$removal_rate)) {
        spread(1 / mean_d)
      } else {
        check_positive(init$removal_rate, "init$removal_rate")
      }
    } else {
      if (dispersed && is.null(values$infectious_shape)) {
        values$infectious_shape <- dispersed_shape()
      }
      values <- layout_start_values(layout, values, mean_d)
      removal_rate <- 1 / mean_d
    }
    # R0 of 1 for the starting history.
    infection_rate <- if (is.null(init$infection_rate)) {
      spread(removal_rate / max(susceptibles, 1))
    } else {
      check_positive(init$infection_rate, "init$infection_rate")
    }
    native <- list(latencyTimes = as.double(start$latency),
                   infectionRate = infection_rate)
    if (markov) {
      native$removalRate <- removal_rate
    } else {
      for (name in names(layout$init)) {
        native[[layout$init[[name]]$key]] <- as.double(values[[name]])
      }
    }
    if (kind == "SEIR") {
      native$infectionTimes <- as.double(start$infection)
      native$latencyRate <- if (is.null(init$latent_rate)) {
        spread(1 / mean(start$latency - start$infection))
      } else {
        check_positive(init$latent_rate, "init$latent_rate")
      }
    }
    native
  }
  native_init <- start_values(start, dispersed = FALSE)

  settings <- list(verbose = as.integer(model$verbose),
                   minimumLikelyInfectionTime = as.double(earliest),
                   infectedBeforeDay = as.double(shifted),
                   initialInfected = 1L)
  if (kind != "fSEIR") {
    settings$InfPeriod <- limits
    settings$LatPeriod <- min_latent
  } else {
    settings$minInfPeriod <- limits[1]
  }
  if (kind != "SEIR") settings$fixedLatent <- m
  if (kind != "SEIR" && period != "weibull") {
    settings$updateIniInfGibbs <- as.integer(update_first)
  }

  # A drawn history is used only if the samplers would accept it as a start.
  acceptable <- function(drawn) {
    (markov || all(shifted - drawn$latency > 0)) &&
      isTRUE(start_within_bounds(drawn$latency, drawn$infection, shifted,
                                 limits, min_latent, first_proposed,
                                 fixed = kind == "fSEIR")) &&
      all(drawn$infection[shifted == 0] >= earliest)
  }
  runner <- function(chain, dispersed, progress) {
    chain_init <- native_init
    if (dispersed) {
      chain_start <- start
      # With a known mean and no direct draw the first case's times are
      # conditioned on: every chain keeps the default ones.
      first_fixed <- kind == "vSEIR" && !update_first
      if (is.null(init$latency_times) && !first_fixed) {
        drawn <- dispersed_seir_start(
          shifted, if (kind == "SEIR") max(min_latent, span / n) else m,
          limits, estimated = kind == "SEIR", min_latent = min_latent,
          accept = acceptable)
        if (!is.null(drawn)) chain_start <- drawn
      }
      chain_init <- start_values(chain_start, dispersed = TRUE)
    }
    native <- run_seir_sampler(layout, shifted, susceptibles, settings,
                               native_priors, chain_init, run)
    progress(run$iterations)
    new_contagium_fit(native, layout, run, removals = data$sorted,
                      susceptibles = susceptibles, origin = origin,
                      proposals = run$iterations, latent = latent)
  }
  sample_chains(runner, chains, model$seed, run, data)
}

# Runs an SEIR sampler, explaining the one failure the user can avoid.
run_seir_sampler <- function(layout, shifted, susceptibles, settings,
                             native_priors, native_init, run) {
  tryCatch(
    run_sampler(layout, shifted, susceptibles, settings, native_priors,
                native_init, run$iterations, run$burn_in, run$thin),
    error = function(e) {
      message <- conditionMessage(e)
      if (grepl("no draw of the latency time of individual 0", message,
                fixed = TRUE)) {
        stop(message, "; `update_first = FALSE` moves the first case by ",
             "proposals instead", call. = FALSE)
      }
      stop(e)
    })
}

# The Markov samplers' priors: gamma pairs for the rates and `theta`, two
# non-negative numbers added to the rates of the first case's direct draws.
markov_seir_priors <- function(priors, kind, layout) {
  prior_defaults <- list(infection_rate = c(0.001, 0.001),
                         removal_rate = c(0.001, 0.001), theta = c(0, 0))
  if (kind == "SEIR") prior_defaults$latent_rate <- c(0.001, 0.001)
  priors <- merge_options(priors, prior_defaults, "priors")
  for (name in setdiff(names(priors), "theta")) {
    priors[[name]] <- check_prior_pair(priors[[name]],
                                       paste0("priors$", name))
  }
  if (!is.numeric(priors$theta) || length(priors$theta) != 2L ||
      anyNA(priors$theta) || !all(is.finite(priors$theta)) ||
      any(priors$theta < 0)) {
    stop_arg("priors$theta", "must be a pair of non-negative numbers")
  }
  stats::setNames(priors[names(layout$prior_keys)], layout$prior_keys)
}

check_period_limits <- function(x, arg) {
  if (!is.numeric(x) || length(x) != 2L || anyNA(x) || !is.finite(x[1]) ||
      x[1] < 0 || x[2] < x[1]) {
    stop_arg(arg, "must be c(min, max) with 0 <= min <= max (max may be Inf)")
  }
  as.double(x)
}

# One latent period before distinct removals must still give distinct
# times: a latent period so long next to the removal times that the
# differences round to the same double leaves no starting history whose
# infections find an infective.
check_latent_resolution <- function(shifted, latent, arg) {
  removals <- unique(shifted)
  if (length(unique(removals - latent)) == length(removals)) return()
  span <- diff(range(shifted))
  what <- if (is.null(arg)) "The latent period" else paste0("`", arg, "`")
  stop(sprintf(paste0(
    "%s (%s) is too long next to the removal times (span %s): one latent ",
    "period before distinct removals gives the same time in double ",
    "precision, so no starting history separates the infections; give a ",
    "shorter latent period, the removal times in smaller units, or ",
    "`init$latency_times`"), what, format(latent), format(span)),
    call. = FALSE)
}

# The starting history in shifted time: the user's, or one built from the
# removal times. `arg` names what the checks blame.
seir_start <- function(init, shifted, origin, m, min_latent, limits, ...) {
  n <- length(shifted)
  estimated <- is.null(m)
  if (is.null(init$latency_times)) {
    if (!is.null(init$infection_times)) {
      stop_arg("init$infection_times", "needs `init$latency_times` as well")
    }
    span <- diff(range(shifted))
    latent <- if (estimated) max(min_latent, span / n) else m
    check_latent_resolution(shifted, latent,
                            if (!estimated) "latent"
                            else if (latent == min_latent) "min_latent_period")
    latency <- default_latency_times(shifted, latent, limits)
    if (is.null(latency) ||
        !start_within_bounds(latency, latency - latent, shifted, limits,
                             min_latent, ...)) {
      latency <- uniform_latency_times(shifted, latent, limits)
    }
    if (is.null(latency)) {
      stop_arg("infectious_period", "leaves no room for a starting ",
               "history; give `init$latency_times`")
    }
    return(list(latency = latency, infection = latency - latent,
                arg = "infectious_period"))
  }
  latency <- check_times(init$latency_times, "init$latency_times")
  if (length(latency) != n) {
    stop_arg("init$latency_times", "must hold one time per removal time (",
             n, "), not ", length(latency))
  }
  latency <- latency - origin
  if (!estimated) {
    return(list(latency = latency, infection = latency - m,
                arg = "init$latency_times"))
  }
  if (is.null(init$infection_times)) {
    stop_arg("init$infection_times", "must be given with ",
             "`init$latency_times` when the latent rate is estimated")
  }
  infection <- check_times(init$infection_times, "init$infection_times")
  if (length(infection) != n) {
    stop_arg("init$infection_times", "must hold one time per removal time (",
             n, "), not ", length(infection))
  }
  list(latency = latency, infection = infection - origin, arg = "init")
}

# A starting history within the bounds of the proposals: every case's
# latent period lasts `latent`, and its infectious period is about
# `duration` (the mean gap between removals, within the limits) unless its
# infection would then find no infective: it is then moved to the nearest
# time at which an earlier case is infectious. The first case (and any tied
# with it) is infectious until time 0 and placed below the next infection
# at the end. NULL when this leaves the limits or the bounds.
# `desired` replaces the common infectious period by wished-for ends of
# latency (the tests start from the true history this way).
default_latency_times <- function(shifted, latent, limits, desired = NULL) {
  n <- length(shifted)
  duration <- min(max(limits[1], diff(range(shifted)) / n), limits[2])
  if (is.null(desired)) desired <- shifted - duration
  desired <- pmin(pmax(desired, shifted - limits[2]), shifted - limits[1])
  tied <- sum(shifted == 0)
  lat <- rep(-Inf, n)
  for (j in seq_len(n)[-seq_len(tied)]) {
    lat[j] <- max(desired[j], lat[j - 1])
    infection <- lat[j] - latent
    before <- seq_len(j - 1)
    # Keep the wanted time only with room around it: a start whose infection
    # sits on the edge of the only infectious stretch, or whose latency end
    # ties with the previous case's, leaves its proposals next to no
    # feasible room, and the sampler would redraw them in vain.
    room <- duration / 10
    if (lat[j] > lat[j - 1] &&
        any(lat[before] + room < infection &
            shifted[before] >= infection + room)) next
    # The infection times the bounds leave to case j, and within them the
    # stretches in which an earlier case is infectious.
    lowest <- max(lat[j - 1], if (j < n) shifted[j] - limits[2]) - latent
    highest <- shifted[j] - limits[1] - latent
    lo <- pmax(lat[before], lowest)
    hi <- pmin(shifted[before], highest)
    # A sliver of a stretch would leave the proposals as little room as an
    # edge: without a stretch of some width, give up on this construction.
    open <- which(hi - lo > room)
    if (!length(open)) return(NULL)
    distance <- pmax(lo[open] - infection, infection - hi[open], 0)
    k <- open[which.min(distance)]
    margin <- min(hi[k] - lo[k], duration) / 10
    lat[j] <- min(max(infection, lo[k] + margin), hi[k] - margin) + latent
  }
  for (j in rev(seq_len(tied)[-1])) {
    lat[j] <- min(lat[j + 1] - latent, -duration)
  }
  lat[1] <- lat[2] - latent - duration
  lat
}

# The fallback: one common infectious period, long enough that every
# infection finds the case removed last before it still infectious.
uniform_latency_times <- function(shifted, latent, limits) {
  n <- length(shifted)
  target <- shifted[-1] - latent
  target <- target[target > 0]
  previous <- shifted[findInterval(target, shifted, left.open = TRUE)]
  needed <- max(0, target - previous)
  duration <- max(limits[1], 1.1 * needed, diff(range(shifted)) / n)
  if (duration > limits[2]) duration <- max(limits[1], 1.1 * needed)
  if (duration > limits[2]) duration <- max(limits[1], needed)
  if (duration > limits[2]) return(NULL)
  latency <- shifted - duration
  tied <- sum(shifted == 0)
  for (j in rev(seq_len(tied)[-1])) {
    latency[j] <- min(latency[j + 1] - latent, -duration)
  }
  latency[1] <- latency[2] - latent - duration
  latency
}

# The conditions the samplers check on entry, in the user's terms (cases
# numbered from 1): each proposed case's times lie within the bounds of its
# proposal, and the history is possible.
check_seir_start <- function(start, shifted, limits, min_latent, earliest,
                             first_proposed, fixed, arg) {
  lat <- start$latency
  inf <- start$infection
  n <- length(shifted)
  fail <- function(...) stop_arg(arg, "gives a starting history outside ",
                                 "the bounds of the proposals: ", ...)
  late <- which(lat > shifted)
  if (length(late)) {
    fail("case ", late[1], " becomes infectious after its removal")
  }
  early <- which(inf > lat)
  if (length(early)) {
    fail("case ", early[1], " is infected after it becomes infectious")
  }
  if (is.unsorted(lat)) fail("the ends of latency are not ascending")
  if (!fixed && is.unsorted(inf)) fail("the infection times are not ascending")
  cases <- if (first_proposed) seq_len(n) else seq_len(n)[-1]
  for (j in cases) {
    if (shifted[j] == 0) {
      if (lat[j] < earliest + min_latent || (!fixed && inf[j] < earliest)) {
        stop_arg("earliest_infection", "is later than the starting ",
                 "infection time of case ", j, ", removed first")
      }
      if (lat[j] > inf[j + 1]) {
        fail("case ", j, ", removed first, becomes infectious after case ",
             j + 1, " is infected")
      }
      if (!fixed && inf[j] > lat[j] - min_latent) {
        fail("the latent period of case ", j, " is shorter than ",
             "`min_latent_period`")
      }
      next
    }
    if (j == 2 && lat[2] < lat[1] + min_latent) {
      fail("case 2 becomes infectious too soon after case 1 ",
           "(latent period at least ", min_latent, ")")
    }
    if (j == 2 && !fixed && inf[2] < lat[1]) {
      fail("case 2 is infected before case 1 becomes infectious")
    }
    if (lat[j] > shifted[j] - limits[1]) {
      fail("the infectious period of case ", j, " is shorter than ",
           limits[1])
    }
    if (j < n && lat[j] < shifted[j] - limits[2]) {
      fail("the infectious period of case ", j, " is longer than ",
           limits[2])
    }
    if (!fixed && inf[j] > lat[j] - min_latent) {
      fail("the latent period of case ", j, " is shorter than ", min_latent)
    }
  }
  if (!feasible_seir(inf, lat, shifted)) {
    stop_arg(arg, "is not a possible history: some infection after the ",
             "first finds no infective")
  }
  invisible(TRUE)
}

start_within_bounds <- function(latency, infection, shifted, limits,
                                min_latent, first_proposed, fixed) {
  start <- list(latency = latency, infection = infection)
  tryCatch(check_seir_start(start, shifted, limits, min_latent, -Inf,
                            first_proposed, fixed, arg = "start"),
           error = function(e) FALSE)
}

feasible_seir <- function(infection, latency, removal) {
  .Call(C_feasible_SEIR, as.double(infection), as.double(latency),
        as.double(removal), length(removal))
}
