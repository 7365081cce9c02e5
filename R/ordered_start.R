# Default starting histories for the samplers.
#
# A start far from the posterior can take the one-time-at-a-time sampler a
# very long run to leave, so the default is chosen with some care: every
# case gets the same infectious period d where its bounds allow, and d is the
# one that maximises the Markov SIR likelihood profiled over beta and gamma.

# Infection times with period d (one for all cases, or one per case) where
# possible: case j is infected at removal - d unless that falls outside
# (previous infection, bound), in which case it goes halfway into that
# interval. Times increase strictly, and with
# the default bounds every infection finds the previous case infectious.
start_with_period <- function(shifted, bounds, d) {
  n <- length(shifted)
  d <- rep_len(d, n)
  times <- numeric(n)
  times[1] <- min(shifted[1], bounds[1]) - d[1]
  for (j in seq_len(n)[-1]) {
    upper <- min(bounds[j], shifted[j])
    wanted <- shifted[j] - d[j]
    times[j] <- if (wanted > times[j - 1] && wanted < upper) {
      wanted
    } else {
      (times[j - 1] + upper) / 2
    }
  }
  times
}

# The Markov SIR maximum-likelihood rates of a complete history, read off
# the native timeline: beta = (n - 1) / pressure, gamma = n / period sum.
profile_rates <- function(times, shifted, susceptibles) {
  n <- length(shifted)
  tl <- pointer_call("expLkhood_SIR", c(1, 1), as.double(times),
                     as.double(shifted), as.integer(susceptibles), n, n,
                     logLikelihood = double(1), times = double(2 * n),
                     codes = integer(2 * n), S = integer(2 * n + 1),
                     I = integer(2 * n + 1))
  k <- seq_len(2 * n)[-1]
  # In doubles: S * I overflows R's integers for large populations.
  pressure <- sum(as.double(tl$S[k]) * tl$I[k] * diff(tl$times))
  c(beta = (n - 1) / pressure, gamma = n / sum(shifted - times))
}

default_sir_start <- function(shifted, bounds, susceptibles) {
  n <- length(shifted)
  span <- max(shifted[n] - shifted[1], 1)
  best <- NULL
  for (d in exp(seq(log(span / (10 * n)), log(span), length.out = 40))) {
    times <- start_with_period(shifted, bounds, d)
    if (!start_is_valid(times, shifted, bounds)) next
    rates <- profile_rates(times, shifted, susceptibles)
    if (!all(is.finite(rates) & rates > 0)) next
    value <- sir_loglik(times, shifted, susceptibles, rates[["beta"]],
                        rates[["gamma"]])
    if (is.finite(value) && (is.null(best) || value > best$value)) {
      best <- list(times = times, rates = rates, value = value)
    }
  }
  best
}
