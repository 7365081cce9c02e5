# The ordered samplers, for the tests written against them.
ordered_sir_mcmc <- function(...) sir_mcmc(..., engine = "ordered")

# Small hand-made fits, for the methods that read a fit's draws: each row
# of `draws` is one kept posterior draw of the parameters.
fixture_fit <- function(draws, removals, susceptibles, model = "SIR",
                        period = "exponential", latent = NULL,
                        infection_draws = NULL, latency_draws = NULL) {
  draws <- as.matrix(as.data.frame(draws))
  structure(list(chains = coda::mcmc(draws), removals = removals,
                 susceptibles = susceptibles, model = model, period = period,
                 latent = latent, infection_draws = infection_draws,
                 latency_draws = latency_draws),
            class = "contagium_fit")
}
