# Random starting states for the chains of one fit, drawn from R's
# generator (each chain's own stream), spread out so that chains that have
# not converged disagree: a typical infectious period drawn on a log scale
# between a tenth of the mean gap between removals and their whole span,
# each case's period varied around it.

# A whole number for the ARMS generator, taken from the chain's stream so
# that every chain's shape draws are reproducible and distinct.
stream_integer <- function() {
  sample.int(.Machine$integer.max, 1L)
}

# Ascending SIR infection times within the bounds, forming a possible
# history, with periods no longer than `longest`; NULL when no attempt
# succeeds (tight user bounds).
dispersed_sir_times <- function(shifted, bounds, longest, attempts = 100L) {
  n <- length(shifted)
  for (attempt in seq_len(attempts)) {
    scale <- exp(stats::runif(1, log(longest / (10 * n)), log(longest)))
    # Sorted, the wished-for infection times stay ascending, so that long
    # periods survive the bounds instead of being squeezed between
    # neighbours.
    wanted <- sort(shifted - pmin(scale * exp(stats::rnorm(n, sd = 0.5)),
                                  longest))
    times <- start_with_period(shifted, bounds, shifted - wanted)
    if (start_is_valid(times, shifted, bounds)) return(times)
  }
  NULL
}

# A shape for gamma and Weibull periods, between 1/3 and 3.
dispersed_shape <- function() exp(stats::runif(1, log(1 / 3), log(3)))

# A rate scaled by a random factor between 1/3 and 3 around `value`.
dispersed_rate <- function(value) value * exp(stats::runif(1, log(1 / 3),
                                                           log(3)))

# An SEIR starting history: ends of latency from wished-for infectious
# periods drawn like the SIR ones (within `limits`), a latent period drawn
# around `latent` when it is estimated; `accept(start)` says whether the
# history lies within the proposals' bounds. NULL when no attempt succeeds.
dispersed_seir_start <- function(shifted, latent, limits, estimated,
                                 min_latent, accept, attempts = 100L) {
  n <- length(shifted)
  span <- max(diff(range(shifted)), 1)
  for (attempt in seq_len(attempts)) {
    scale <- exp(stats::runif(1, log(span / (10 * n)), log(span / 2)))
    desired <- shifted - pmin(scale * exp(stats::rnorm(n, sd = 0.5)), span)
    lag <- if (estimated) max(min_latent, dispersed_rate(latent)) else latent
    latency <- default_latency_times(shifted, lag, limits, desired = desired)
    if (is.null(latency)) next
    start <- list(latency = latency, infection = latency - lag)
    if (accept(start)) return(start)
  }
  NULL
}
