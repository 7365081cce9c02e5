# Helpers for the SEIR tests: the sampler-internal likelihoods (registered
# as .C routines for these tests) and the native samplers' arguments.

# One of the pointer-argument SEIR likelihoods on times in the samplers'
# frame (no shift). Returns the log-likelihood, the statistics the form
# writes and the timeline it leaves in the scratch.
native_seir <- function(form, rates, inf, lat, rem, susceptibles) {
  n <- length(rem)
  K <- 3L * n
  scratch <- list(times = double(K), codes = integer(K),
                  S = integer(K + 1), E = integer(K + 1), I = integer(K + 1))
  head <- list(as.double(rates), as.double(inf), as.double(lat),
               as.double(rem), as.integer(susceptibles), n, n)
  stats <- switch(form,
    expLkhood_SEIR = list(),
    expLkhoodMH_SEIR = list(pressure = 0, latent = 0, infectious = 0),
    list(pressure = 0, infectious = 0))
  routine <- get(paste0("C_", form), asNamespace("contagium"))
  out <- do.call(.C, c(list(routine), head, stats, list(ll = 0), scratch))
  out[c(names(stats), "ll", names(scratch))]
}

seir_settings <- function(n, ...) {
  utils::modifyList(list(verbose = 0L, InfPeriod = c(0, Inf), LatPeriod = 0,
                         minimumLikelyInfectionTime = -50,
                         infectedBeforeDay = rep(100, n), fixedLatent = 1,
                         minInfPeriod = 0, updateIniInfGibbs = 1L,
                         initialInfected = 1L), list(...))
}

seir_priors <- list(infectionRate = c(1, 1), latencyRate = c(1, 1),
                    removalRate = c(1, 1), theta = c(0, 0))

# A small feasible history (first removal at 0) and starting values that
# every SEIR sampler accepts: latent periods of m, infectious periods of 1
# (the first case's of 2.5); case j is infected half a day before case
# j - 1 is removed.
small_removals <- c(0, 1.5, 3, 4.5, 6, 7.5)
small_init <- function(m = 1) {
  lat <- small_removals - 1
  lat[1] <- -2.5
  list(latencyTimes = lat, infectionTimes = lat - m, infectionRate = 0.1,
       latencyRate = 1, removalRate = 1)
}

run_native <- function(sampler, iterations, removals = small_removals,
                       settings = seir_settings(length(removals)),
                       init = small_init(), susceptibles = 10L,
                       burn_in = 1L, thin = 1L,
                       size = (iterations - burn_in) %/% thin + 1L,
                       priors = seir_priors) {
  routine <- get(paste0("C_", sampler), asNamespace("contagium"))
  .Call(routine, susceptibles, removals, settings, priors, init,
        as.integer(iterations), as.integer(burn_in), as.integer(thin),
        as.integer(size))
}

# The state after each of iterations 1 .. k: a run of i iterations that
# keeps only iteration i (one slot) returns that state as its mean times,
# and the same seed gives the same first i iterations.
states_after <- function(sampler, k, seed, ...) {
  lapply(seq_len(k), function(i) {
    set.seed(seed)
    out <- run_native(sampler, i, burn_in = i, size = 1L, ...)
    list(inf = out$infectionTimes, lat = out$latencyTimes,
         accepted = out$acceptanceRate)
  })
}

# The SEIR final table (printed with "verbose" set) of a run keeping only
# its last iteration: the state after that iteration, to 4 decimals. This
# is the only view of expMH_SEIR's times.
table_state <- function(sampler, i, seed,
                        settings = seir_settings(length(small_removals)),
                        ...) {
  settings$verbose <- 1L
  set.seed(seed)
  printed <- utils::capture.output(
    run_native(sampler, i, burn_in = i, size = 1L, settings = settings, ...))
  rows <- grep("^[.]*\\s*[0-9]+\\s+-?[0-9.]+\\s+-?[0-9.]+\\s+-?[0-9]+$",
               printed, value = TRUE)
  values <- do.call(rbind, lapply(strsplit(trimws(sub("^[.]+", "", rows)),
                                           "\\s+"), as.numeric))
  list(inf = values[, 2], lat = values[, 3])
}

# The ordered SEIR samplers through seir_mcmc(), as before the labelled
# engine became the default.
ordered_seir_mcmc <- function(...) seir_mcmc(..., engine = "ordered")
