# Direct calls of the native samplers, the way code outside sir_mcmc() calls
# them: by name, with the nine arguments.

exp_sir_inputs <- function(removals = c(0, 2, 3, 5),
                           times = c(-1, -0.5, 1.5, 2.8),
                           susceptibles = 10L, verbose = 0L, missing = 1L,
                           bounds = c(0, removals[-length(removals)])) {
  list(
    initialSusceptibles = susceptibles,
    removalTimes = removals,
    settings = list(verbose = verbose, missingInfectionTimes = missing,
                    infectedBeforeDay = bounds,
                    minimumLikelyInfectionTime = -100, initialInfected = 1L),
    priors = list(infectionRate = c(1, 1), removalRate = c(1, 1),
                  theta = 0),
    initialValues = list(infectionTimes = times, infectionRate = 0.1,
                         removalRate = 0.5)
  )
}

call_exp_sir <- function(inputs, iterations = 100L, burnIn = 1L, thin = 1L,
                         sampleSize = iterations) {
  .Call("expMH_SIR", inputs$initialSusceptibles, inputs$removalTimes,
        inputs$settings, inputs$priors, inputs$initialValues,
        iterations, burnIn, thin, sampleSize, PACKAGE = "contagium")
}

# The state after exactly `iterations` iterations: the only kept iteration
# is the last, and sampleSize 1 makes its "mean" the state itself.
exp_sir_state <- function(inputs, iterations) {
  call_exp_sir(inputs, as.integer(iterations), burnIn = as.integer(iterations),
               sampleSize = 1L)
}

# The SIR timeline and log-likelihood through .C.
exp_sir_timeline <- function(infection, removal, susceptibles, beta, gamma) {
  n <- length(removal)
  .C("expLkhood_SIR", as.double(c(beta, gamma)), as.double(infection),
     as.double(removal), as.integer(susceptibles), n, n,
     logLikelihood = double(1), times = double(2 * n),
     codes = integer(2 * n), S = integer(2 * n + 1), I = integer(2 * n + 1),
     PACKAGE = "contagium")
}
