# Plain-R references for the layered models' tests.

# The log-likelihood by sweeping the events in time order: between two
# events every susceptible feels the community's infectives and those of
# its groups, so the integrated hazard is summed individual by individual.
# `groups`: one column per layer, one row per individual (cases first);
# `beta`: community, then each layer. Each case is infectious from its
# onset (its infection without a latent period) to its removal;
# exponential latent periods of rate `latent_rate` when there is one,
# exponential infectious periods of rate `rate`.
sweep_loglik <- function(inf, rem, groups, beta, rate, onset = inf,
                         latent_rate = NULL) {
  n <- length(rem)
  N <- nrow(groups)
  infected <- c(inf, rep(Inf, N - n))
  infectious <- c(onset, rep(Inf, N - n))
  removed <- c(rem, rep(Inf, N - n))
  hazard_on <- function(i, t) {
    on <- infectious < t & removed >= t
    h <- beta[1] * sum(on)
    for (l in seq_len(ncol(groups))) {
      h <- h + beta[l + 1] * sum(on & groups[, l] == groups[i, l])
    }
    h
  }
  times <- sort(unique(c(inf, onset, rem)))
  integrated <- 0
  for (m in seq_len(length(times) - 1)) {
    mid <- (times[m] + times[m + 1]) / 2
    for (i in which(infected > mid)) {
      integrated <- integrated + hazard_on(i, mid) * (times[m + 1] - times[m])
    }
  }
  hazards <- vapply(seq_len(n), function(j) hazard_on(j, inf[j]), 0)
  if (sum(hazards == 0) != 1) return(-Inf)
  latent <- if (is.null(latent_rate)) 0 else
    sum(stats::dexp(onset - inf, latent_rate, log = TRUE))
  sum(log(hazards[hazards > 0])) - integrated + latent +
    sum(stats::dexp(rem - onset, rate, log = TRUE))
}

# The native form of the layers, as the chains take them: the cases'
# groups (0-based) and the never-infected of each group.
native_layers <- function(groups, n) {
  lapply(groups, function(g) {
    f <- factor(g)
    codes <- as.integer(f)
    list(case = codes[seq_len(n)] - 1L,
         neverInfected = as.double(tabulate(codes[-seq_len(n)], nlevels(f))))
  })
}
