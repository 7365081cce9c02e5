# Direct calls of the gamma and Weibull SIR samplers with the nine native
# arguments; `set` replaces settings, priors or starting values by name.

# `shape_sampler` "arms" picks the twins whose shape update is ARMS.
native_sampler <- function(period, shape_sampler = "slice") {
  switch(paste(period, shape_sampler),
         "gamma slice" = contagium:::C_gammaMH_SIR,
         "weibull slice" = contagium:::C_weibullMH_SIR,
         "gamma arms" = contagium:::C_gammaMH_SIRars,
         "weibull arms" = contagium:::C_weibullMH_SIRars)
}

native_args <- function(period, removal, susceptibles, times, missing = 1L,
                        shape = 1, scale = 1, beta = 0.01) {
  n <- length(removal)
  priors <- list(infectionRate = c(0.001, 0.001),
                 infectiousScale = c(0.001, 0.001),
                 infectiousShape = if (period == "gamma") c(0.001, 1) else
                   c(1, 0.001))
  if (period == "gamma") priors$theta <- c(1, 0)
  list(
    susceptibles = susceptibles,
    removal = as.double(removal),
    settings = list(verbose = 0L, missingInfectionTimes = as.integer(missing),
                    infectedBeforeDay = as.double(c(0, removal[-n])),
                    minimumLikelyInfectionTime = min(times) - 2,
                    initialInfected = 1L),
    priors = priors,
    init = list(infectionTimes = as.double(times), infectionRate = beta,
                infectiousScale = scale, infectiousShape = shape)
  )
}

run_nonmarkov <- function(period, args, iterations, burn_in = 1L, thin = 1L,
                          sample_size = iterations, shape_sampler = "slice") {
  .Call(native_sampler(period, shape_sampler), args$susceptibles,
        args$removal, args$settings, args$priors, args$init,
        as.integer(iterations),
        as.integer(burn_in), as.integer(thin), as.integer(sample_size))
}

# A small outbreak and an ordered starting history inside the default
# bounds, shifted so that the first removal is at 0.
small_outbreak <- function(period, seed = 8) {
  set.seed(seed)
  epi <- simulate_sir(40, beta = 0.06, period = period,
                      rate = if (period == "gamma") 1.5 else 0.5, shape = 1.5,
                      min_cases = 15)
  removal <- epi$removal_times - epi$removal_times[1]
  n <- length(removal)
  times <- numeric(n)
  times[1] <- -1
  for (j in 2:n) times[j] <- (times[j - 1] + removal[j - 1]) / 2
  list(removal = removal, times = times, susceptibles = 40L)
}
