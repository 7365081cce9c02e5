# Starting states of the labelled SEIR engine (in shifted time): the
# user's history, checked, or a random possible one. Rates not given are
# set from the history (their complete-data estimates), shapes to 1.

labelled_seir_start <- function(init, shifted, origin, population, model,
                                windows = NULL) {
  init <- merge_options(init, list(
    infection_times = NULL, latency_times = NULL, infection_rate = NULL,
    latent_rate = NULL, latent_shape = NULL, removal_rate = NULL,
    infectious_scale = NULL, infectious_shape = NULL), "init")
  n <- length(shifted)
  fixed <- model$family == "fixed"
  m <- model$length
  if (is.null(init$latency_times)) {
    if (!is.null(init$infection_times)) {
      stop_arg("init$infection_times", "needs `init$latency_times` as well")
    }
    history <- if (!has_time_bounds(windows)) {
      random_seir_history(shifted, model)
    } else {
      seir_history_within(shifted, population, model, windows)
    }
  } else {
    onset <- check_times(init$latency_times, "init$latency_times")
    if (length(onset) != n) {
      stop_arg("init$latency_times", "must hold one time per removal time (",
               n, "), not ", length(onset))
    }
    onset <- onset - origin
    infection <- if (fixed) onset - m else {
      if (is.null(init$infection_times)) {
        stop_arg("init$infection_times", "must be given with ",
                 "`init$latency_times` unless the latent period is fixed")
      }
      x <- check_times(init$infection_times, "init$infection_times")
      if (length(x) != n) {
        stop_arg("init$infection_times", "must hold one time per removal ",
                 "time (", n, "), not ", length(x))
      }
      x - origin
    }
    history <- list(infection = infection, onset = onset)
    check_labelled_seir_history(history, shifted, population)
    if (!is.null(windows)) check_start_within(history, windows, origin)
  }
  latent_periods <- history$onset - history$infection
  periods <- shifted - history$onset
  pressure <- labelled_seir_terms(history$infection, history$onset,
                                  shifted, population)$pressure
  value <- function(name, default) {
    if (is.null(init[[name]])) default else
      check_positive(init[[name]], paste0("init$", name))
  }
  shape <- 1
  rate <- 1 / mean(periods)
  if (model$period != "exponential") {
    shape <- value("infectious_shape", 1)
    if (shape < shape_domain[1] || shape > shape_domain[2]) {
      stop_arg("init$infectious_shape", "must lie in [", shape_domain[1],
               ", ", shape_domain[2], "]")
    }
    rate <- value("infectious_scale", switch(model$period,
      gamma = shape / mean(periods),
      weibull = (gamma(1 + 1 / shape) / mean(periods))^shape))
  } else {
    rate <- value("removal_rate", rate)
  }
  latent_shape <- model$latent_shape
  latent_rate <- model$latent_rate
  if (model$estimated) {
    if (model$family == "gamma") {
      latent_shape <- value("latent_shape", 1)
      if (latent_shape < shape_domain[1] || latent_shape > shape_domain[2]) {
        stop_arg("init$latent_shape", "must lie in [", shape_domain[1], ", ",
                 shape_domain[2], "]")
      }
    }
    latent_rate <- value("latent_rate",
                         latent_shape / max(mean(latent_periods), 1e-8))
  }
  list(infectionTimes = as.double(history$infection),
       onsetTimes = as.double(history$onset),
       beta = value("infection_rate", max(n - 1, 1) / max(pressure, 1e-8)),
       latentRate = as.double(latent_rate),
       latentShape = as.double(latent_shape),
       rate = as.double(rate), shape = as.double(shape))
}

# A user's history must be possible, with positive periods where a
# density needs them.
check_labelled_seir_history <- function(history, shifted, population) {
  latent <- history$onset - history$infection
  periods <- shifted - history$onset
  bad <- which(latent <= 0)
  if (length(bad)) {
    stop_arg("init$latency_times", "gives case ", bad[1], " an end of ",
             "latency no later than its infection")
  }
  bad <- which(periods <= 0)
  if (length(bad)) {
    stop_arg("init$latency_times", "gives case ", bad[1], " no infectious ",
             "period: it must become infectious before its removal")
  }
  if (!labelled_seir_terms(history$infection, history$onset, shifted,
                           population)$feasible) {
    stop_arg("init", "is not a possible history: some infection after the ",
             "earliest finds no infectious case")
  }
  invisible(TRUE)
}

# A random possible history. Each case gets latent and infectious periods
# drawn around a scale set by the spread of the removals (different for
# every call, so that several runs start apart); cases are then placed in
# the order of their removals, each infection moved where needed into the
# nearest stretch in which an already placed case is infectious. When no
# such stretch comes early enough, the first case's infectious stretch is
# lengthened back in time. A fixed latent period is kept exactly.
random_seir_history <- function(shifted, model) {
  n <- length(shifted)
  span <- max(diff(range(shifted)), 1e-3 * max(1, abs(shifted)))
  scale <- span / sqrt(n) * exp(stats::runif(1, -0.7, 0.7))
  if (span == 0) scale <- 1
  fixed <- model$family == "fixed"
  latent <- if (fixed) rep(model$length, n) else
    if (model$estimated) stats::rexp(n, 1 / scale) else
      switch(model$family,
             exponential = stats::rexp(n, model$latent_rate),
             gamma = stats::rgamma(n, model$latent_shape, model$latent_rate))
  period <- stats::rexp(n, 1 / scale) + scale / 100
  onset <- shifted - period
  infection <- onset - latent
  margin <- scale / 1000
  for (j in seq_len(n)[-1]) {
    placed <- seq_len(j - 1)
    latest <- shifted[j] - latent[j] - margin
    lo <- onset[placed] + margin
    hi <- pmin(shifted[placed], latest)
    open <- hi > lo
    wanted <- infection[j]
    if (any(open & lo <= wanted & wanted <= hi)) next
    if (!any(open)) {
      # Lengthen the first case's stretch back to before `latest`.
      first <- 1L
      onset[first] <- min(onset[first], latest - 2 * margin - scale)
      infection[first] <- onset[first] - latent[first]
      lo[first] <- onset[first] + margin
      hi[first] <- min(shifted[first], latest)
      open[first] <- TRUE
    }
    k <- which(open)
    distance <- pmax(lo[k] - wanted, wanted - hi[k])
    best <- k[which.min(distance)]
    infection[j] <- stats::runif(1, lo[best], hi[best])
    onset[j] <- infection[j] + latent[j]
  }
  # The first case stays the earliest infection.
  if (infection[1] > min(infection[-1])) {
    onset[1] <- min(onset[1], min(infection[-1]) - margin)
    infection[1] <- onset[1] - latent[1]
  }
  list(infection = infection, onset = onset)
}
