# A plain-R labelled SEIR log-likelihood, written from its definition by
# direct double sums (no sorting, no running counts), to check the native
# evaluation and the sampler's bookkeeping against.
reference_labelled_seir_loglik <- function(infection, onset, removal,
                                           population, beta, latent_density,
                                           infectious_density) {
  n <- length(removal)
  if (any(onset < infection) || any(removal < onset)) return(-Inf)
  index <- which.min(infection)
  counts <- 0
  for (j in seq_len(n)[-index]) {
    c_j <- sum(onset < infection[j] & removal >= infection[j])
    if (c_j == 0) return(-Inf)
    counts <- counts + log(c_j)
  }
  everyone <- c(infection, rep(Inf, population - n))
  pressure <- 0
  for (i in seq_len(n)) {
    pressure <- pressure + sum(pmin(removal[i], everyone) -
                                 pmin(onset[i], everyone))
  }
  (n - 1) * log(beta) + counts - beta * pressure +
    sum(latent_density(onset - infection)) +
    sum(infectious_density(removal - onset))
}

# Log densities of the infectious families, with gamma the rate (or the
# Weibull multiplier theta of d^shape in the log survival).
reference_period_density <- function(period, gamma, shape = 1) {
  switch(period,
    exponential = function(d) stats::dexp(d, gamma, log = TRUE),
    gamma = function(d) stats::dgamma(d, shape, gamma, log = TRUE),
    weibull = function(d) stats::dweibull(d, shape, gamma^(-1 / shape),
                                          log = TRUE))
}

# A random labelled SEIR history of n cases that is possible: each case
# after the first is infected while some earlier case is infectious.
random_labelled_history <- function(n, latent = function() rexp(1),
                                    infectious = function() rexp(1)) {
  infection <- onset <- removal <- numeric(n)
  onset[1] <- latent()
  removal[1] <- onset[1] + infectious()
  for (j in seq_len(n)[-1]) {
    source <- sample.int(j - 1, 1)
    infection[j] <- stats::runif(1, onset[source], removal[source])
    onset[j] <- infection[j] + latent()
    removal[j] <- onset[j] + infectious()
  }
  list(infection = infection, onset = onset, removal = removal)
}
