# The native samplers behind sir_mcmc(): for each, its routine, the names of
# its chains in the native result and the user-facing names of the
# parameters, the prior and starting-value keys it reads, and how the mean
# infectious period follows from its parameters (for the reproduction
# number).

# seir_mcmc() uses the models "SEIR" (latency rate estimated), "fSEIR"
# (fixed latent period) and "vSEIR" (exponential latent periods of known
# mean).
sampler_layout <- function(model, period) {
  key <- paste(model, period, sep = "_")
  switch(key,
    SIR_exponential = list(
      routine = C_expMH_SIR,
      name = "expMH_SIR",
      model = "SIR",
      period = "exponential",
      chains = c(beta = "infRateSIR", gamma = "remRateSIR"),
      priors = c(infection_rate = "infectionRate",
                 removal_rate = "removalRate", theta = "theta"),
      init = c(infection_rate = "infectionRate",
               removal_rate = "removalRate"),
      mean_period = function(draws) 1 / draws[, "gamma"]
    ),
    SEIR_exponential = list(
      routine = C_expMH_SEIR,
      name = "expMH_SEIR",
      model = "SEIR",
      period = "exponential",
      chains = c(beta = "infRateSEIR", delta = "latRateSEIR",
                 gamma = "remRateSEIR"),
      priors = c(infection_rate = "infectionRate",
                 latent_rate = "latencyRate", removal_rate = "removalRate",
                 theta = "theta"),
      init = c(infection_rate = "infectionRate", latent_rate = "latencyRate",
               removal_rate = "removalRate"),
      mean_period = function(draws) 1 / draws[, "gamma"]
    ),
    fSEIR_exponential = list(
      routine = C_expMH_fSEIR,
      name = "expMH_fSEIR",
      model = "SEIR",
      period = "exponential",
      chains = c(beta = "infRateSEIR", gamma = "remRateSEIR"),
      priors = c(infection_rate = "infectionRate",
                 removal_rate = "removalRate", theta = "theta"),
      init = c(infection_rate = "infectionRate",
               removal_rate = "removalRate"),
      mean_period = function(draws) 1 / draws[, "gamma"]
    ),
    vSEIR_exponential = list(
      routine = C_expMH_vSEIR,
      name = "expMH_vSEIR",
      model = "SEIR",
      period = "exponential",
      chains = c(beta = "infRateSEIR", gamma = "remRateSEIR"),
      priors = c(infection_rate = "infectionRate",
                 removal_rate = "removalRate", theta = "theta"),
      init = c(infection_rate = "infectionRate",
               removal_rate = "removalRate"),
      mean_period = function(draws) 1 / draws[, "gamma"]
    ),
    stop_arg("period", "'", period, "' is not available for the ", model,
             " model")
  )
}

# Calls a sampler with the nine native arguments. `burn_in` iterations are
# discarded and every `thin`-th of the rest is kept: the native first kept
# iteration is burn_in + 1, and sampleSize is exactly the number of kept
# iterations, so that the returned mean times are means over them.
run_sampler <- function(layout, removals, susceptibles, settings, priors,
                        init, iterations, burn_in, thin) {
  kept <- (iterations - burn_in - 1L) %/% thin + 1L
  # Through do.call: the routine is chosen at run time from the layout.
  do.call(.Call, list(layout$routine, as.integer(susceptibles),
                      as.double(removals), settings, priors, init,
                      as.integer(iterations), as.integer(burn_in + 1L),
                      as.integer(thin), as.integer(kept)))
}

check_run_length <- function(iterations, burn_in, thin) {
  iterations <- check_whole(iterations, "iterations", min = 1)
  burn_in <- check_whole(burn_in, "burn_in", min = 0)
  thin <- check_whole(thin, "thin", min = 1)
  if (burn_in >= iterations) {
    stop_arg("burn_in", "(", burn_in, ") must be smaller than `iterations` (",
             iterations, ") so that some draws are kept")
  }
  list(iterations = iterations, burn_in = burn_in, thin = thin)
}
