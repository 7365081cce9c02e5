#' Simulate an SIR epidemic
#'
#' Exact event-driven simulation of the general stochastic epidemic: one
#' initial infective at time 0 and `susceptibles` susceptibles; each
#' susceptible is infected at rate \eqn{\beta I}{beta I}, and each case stays
#' infectious for a period drawn at its infection from the chosen
#' distribution. The epidemic runs until no infective is left.
#'
#' @param susceptibles Number of initial susceptibles.
#' @param beta Infection rate per susceptible-infective pair.
#' @param period Distribution of the infectious period.
#' @param rate Second parameter of the period: for `"exponential"` the
#'   removal rate \eqn{\gamma}{gamma}; for `"gamma"` the rate (the mean period
#'   is `shape / rate`); for `"weibull"` the multiplier \eqn{\theta}{theta}
#'   of the survival function \eqn{\exp(-\theta d^a)}{exp(-theta d^a)}.
#' @param shape Shape \eqn{a} of a gamma or Weibull period; ignored for
#'   exponential periods.
#' @param min_cases Simulate again, up to `max_tries` times, until the
#'   epidemic has at least this many cases (conditioning on a major
#'   outbreak).
#' @param max_tries Number of attempts before giving up.
#' @details Outbreaks in populations of 1000 or more report their progress
#'   through \pkg{progressr} (one step per infection, signalled every 1000
#'   infections) when it is installed and enabled, for instance with
#'   `progressr::with_progress()`; a long simulation can be interrupted.
#'   Where \eqn{\beta S I}{beta S I} overflows a double, the next
#'   infection happens at once.
#' @return An object of class `contagium_epidemic`: a list with
#'   `removal_times` (sorted, the form [sir_mcmc()] takes), the true
#'   `infection_times` of the same cases in the same order, `susceptibles`,
#'   the model and its parameters.
#' @examples
#' set.seed(3)
#' epi <- simulate_sir(200, beta = 0.005, rate = 0.5, min_cases = 50)
#' epi
#' @export
simulate_sir <- function(susceptibles, beta,
                         period = c("exponential", "gamma", "weibull"),
                         rate, shape = 1, min_cases = 1, max_tries = 1000) {
  period <- match_choice(period, c("exponential", "gamma", "weibull"),
                         "period")
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  beta <- check_positive(beta, "beta")
  rate <- check_positive(rate, "rate")
  shape <- if (period == "exponential") 1 else check_positive(shape, "shape")
  min_cases <- check_whole(min_cases, "min_cases", min = 1)
  max_tries <- check_whole(max_tries, "max_tries", min = 1)
  if (min_cases > susceptibles + 1) {
    stop_arg("min_cases", "(", min_cases, ") exceeds the population (",
             susceptibles + 1, ")")
  }
  progress <- simulation_progress(susceptibles, environment())
  history <- simulate_until(min_cases, max_tries, function()
    simulate_outbreak(susceptibles, beta, period_sampler(period, rate, shape),
                      progress = progress))
  order <- order(history$removal)
  structure(list(
    removal_times = history$removal[order],
    infection_times = history$infection[order],
    susceptibles = susceptibles,
    model = "SIR",
    period = period,
    parameters = c(beta = beta, rate = rate, shape = shape)
  ), class = "contagium_epidemic")
}

# A sampler of infectious periods: exponential with the given rate, gamma
# with the given shape and rate, or Weibull with survival exp(-rate d^shape).
period_sampler <- function(period, rate, shape) {
  switch(period,
    exponential = function() stats::rexp(1, rate),
    gamma = function() stats::rgamma(1, shape, rate),
    weibull = weibull_sampler(rate, shape)
  )
}

# Weibull periods d = (E / rate)^(1 / shape), E standard exponential: a
# small shape makes them overflow to Inf (shape 1e-3 and rate 0.5 give
# scale 2^1000, and E^1000 on top), which no epidemic time can be.
weibull_sampler <- function(rate, shape) {
  scale <- rate^(-1 / shape)
  if (!is.finite(scale) || scale == 0) {
    stop_arg("shape", "(", shape, ") with `rate` ", rate, " gives Weibull ",
             "periods of scale ", scale, ", beyond what a double can hold")
  }
  function() {
    d <- stats::rweibull(1, shape, scale)
    if (!is.finite(d)) {
      stop_arg("shape", "(", shape, ") with `rate` ", rate, " drew an ",
               "infectious period too long for a double (Inf); the ",
               "Weibull tail is that heavy for shapes this small")
    }
    d
  }
}

# Progress of the infections of outbreaks large enough to take a while
# (through progressr, when it is installed and the user asks for progress
# with progressr::with_progress() or handlers(global = TRUE)).
simulation_progress <- function(susceptibles, envir) {
  if (susceptibles < 1000) return(function(k) invisible())
  chain_progress(susceptibles + 1, envir)
}

check_outbreak_memory <- function(cases, susceptibles, beta) {
  limit <- getOption("contagium.max_chain_memory", 8e9)
  if (cases * 3 * 8 > limit) {
    stop_arg("susceptibles", "(", susceptibles, ") with `beta` ", beta,
             " gives an outbreak of more than ", format(cases, big.mark = ","),
             " cases, whose times would need more than the ",
             format(signif(limit / 1e9, 3), scientific = FALSE), " GB ",
             "allowed by `options(contagium.max_chain_memory)`")
  }
}

# Outbreaks until one has at least min_cases cases (a major outbreak).
# The history comes back with `tries`, the number of outbreaks it took.
simulate_until <- function(min_cases, max_tries, simulate_once) {
  for (try in seq_len(max_tries)) {
    history <- simulate_once()
    if (length(history$removal) >= min_cases) {
      history$tries <- try
      return(history)
    }
  }
  stop_arg("min_cases", "was not reached in ", max_tries, " simulations")
}

# One outbreak from one case infected at time 0. Each case is infectious
# from the end of its latent period (drawn at infection; none for SIR, where
# draw_latent() is 0 and draws nothing) to its removal. Between events the
# number of infectives is constant, so the next infection is exponential
# with rate beta * S * I and competes with the earliest pending end of
# latency or removal.
simulate_outbreak <- function(susceptibles, beta, draw_period,
                              draw_latent = function() 0,
                              progress = function(k) invisible()) {
  infection <- 0
  latency <- draw_latent()
  removal <- latency + draw_period()
  now <- 0
  s <- susceptibles
  repeat {
    pending <- c(latency[latency > now], removal[removal > now])
    if (!length(pending)) break
    next_change <- min(pending)
    infectives <- sum(latency <= now & removal > now)
    # With no infective (or no susceptible) there is no pressure, even where
    # beta * s alone overflows (Inf * 0 is NaN); an overflowing pressure
    # is an immediate infection, which rexp() at rate Inf gives.
    pressure <- if (infectives > 0 && s > 0) beta * s * infectives else 0
    wait <- if (pressure > 0) stats::rexp(1, pressure) else Inf
    if (now + wait < next_change) {
      now <- now + wait
      s <- s - 1L
      # Large outbreaks take a while: progress every 1000 infections, and
      # an error before their three times per case outgrow the memory
      # limit.
      if (length(infection) %% 1000L == 999L) {
        progress(1000)
        check_outbreak_memory(length(infection) + 1, susceptibles, beta)
      }
      infection <- c(infection, now)
      latency <- c(latency, now + draw_latent())
      removal <- c(removal, latency[length(latency)] + draw_period())
    } else {
      now <- next_change
    }
  }
  list(infection = infection, latency = latency, removal = removal)
}

#' @export
print.contagium_epidemic <- function(x, ...) {
  p <- x$parameters
  cat(sprintf("Simulated %s epidemic, %s infectious periods\n", x$model,
              x$period))
  cat(sprintf("%d cases among %d susceptibles and one initial case\n",
              length(x$removal_times), x$susceptibles))
  cat(sprintf("beta = %g, rate = %g%s\n", p[["beta"]], p[["rate"]],
              if (x$period == "exponential") "" else
                sprintf(", shape = %g", p[["shape"]])))
  if (!is.null(x$latent)) {
    cat(sprintf("Latent periods: %s\n", format(x$latent)))
  }
  cat(sprintf("Removals from %g to %g\n", min(x$removal_times),
              max(x$removal_times)))
  invisible(x)
}
