# Parameter recovery on simulated epidemics of about 200 cases. One case
# moves per iteration, and only between its neighbours, so chains drift
# slowly from a distant start; these runs start from the true history with
# its times sorted like the removals (the Markov likelihood cannot tell the
# two apart), so that a few seconds of sampling show whether the posterior
# holds the true values.
recovery <- function(seed, latent, simulated = latent) {
  set.seed(seed)
  epi <- simulate_seir(250, beta = 0.008, latent = simulated, rate = 1,
                       min_cases = 150)
  r <- epi$removal_times
  lat <- sort(epi$latency_times)
  init <- list(latency_times = lat, infection_rate = 0.008, removal_rate = 1)
  if (is.null(latent$mean)) {
    init$infection_times <- sort(epi$infection_times)
    init$latent_rate <- 0.5
  } else if (latent$family == "exponential") {
    # The sampler starts every latent period at the mean: move the ends of
    # latency that this would leave without an infective at their infection.
    init$latency_times <- r[1] + contagium:::default_latency_times(
      r - r[1], latent$mean, c(0, Inf), desired = lat - r[1])
  }
  set.seed(seed)
  fit <- ordered_seir_mcmc(r, susceptibles = 250, latent = latent,
                   iterations = 20000, burn_in = 5000, init = init,
                   chains = 1, thin = 1)
  expect_gt(length(r), 150)
  truth <- c(beta = 0.008, delta = 0.5, gamma = 1, R0 = 0.008 * 250)
  truth <- truth[intersect(names(truth), contagium:::fit_variables(fit))]
  statistics <- summary(fit, variable = names(truth))
  expect_true(all(statistics$q2.5 < truth & truth < statistics$q97.5),
              label = paste(format(latent), "recovers", toString(names(truth))))
}

test_that("expMH_fSEIR recovers beta and gamma", {
  recovery(3, latent_fixed(2))
})

test_that("expMH_vSEIR recovers beta and gamma", {
  recovery(3, latent_exponential(mean = 2))
})

test_that("expMH_SEIR recovers beta, delta and gamma", {
  recovery(4, latent_exponential(), simulated = latent_exponential(mean = 2))
})
