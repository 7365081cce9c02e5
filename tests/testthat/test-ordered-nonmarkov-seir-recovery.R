# Parameter recovery by gammaMH_fSEIR and weibullMH_fSEIR on simulated
# epidemics of about 200 cases with a fixed latent period of 2. As in the
# Markov recovery tests the runs start from the true history with its
# latency times sorted like the removals.
#
# Keeping the times in removal order pairs infections and removals first
# in, first out, so the sampled infectious periods are more regular than
# the true ones: the shape runs far above its true value (to the top of its
# domain under gamma periods) and theta with it, whatever the seed. What
# the fits do recover: beta and R0 when the true periods are regular (shape
# 10, where sorting changes little), and R0 under gamma periods of shape 2.
# With Weibull periods of shape 2 beta and R0 come out somewhat low in most
# seeds, so that case is not asserted here.
fixed_latent_fit <- function(seed, period, rate, shape) {
  set.seed(seed)
  epi <- simulate_seir(250, beta = 0.008, latent = latent_fixed(2),
                       period = period, rate = rate, shape = shape,
                       min_cases = 150)
  init <- list(latency_times = sort(epi$latency_times),
               infection_rate = 0.008, infectious_scale = rate,
               infectious_shape = shape)
  set.seed(seed)
  # The first case is proposed like the others: its direct draw under
  # gamma periods rarely reaches case 2's infection once the periods are
  # this regular (see ?seir_mcmc).
  fit <- ordered_seir_mcmc(epi$removal_times, 250, latent = latent_fixed(2),
                   period = period, iterations = 20000, burn_in = 5000,
                   init = init, update_first = FALSE, chains = 1, thin = 1)
  expect_gt(length(epi$removal_times), 150)
  mean_period <- if (period == "gamma") shape / rate else
    gamma(1 + 1 / shape) * rate^(-1 / shape)
  truth <- c(beta = 0.008, theta = rate, shape = shape,
             R0 = 0.008 * 250 * mean_period)
  statistics <- summary(fit, variable = names(truth))
  list(inside = statistics$q2.5 < truth & truth < statistics$q97.5,
       above = statistics$q2.5 > truth)
}

test_that("regular gamma and Weibull periods: beta and R0 are recovered", {
  cases <- list(list("gamma", rate = 10), list("weibull", rate = 0.25^10))
  for (case in cases) {
    fit <- fixed_latent_fit(1, case[[1]], case$rate, shape = 10)
    expect_true(all(fit$inside[c("beta", "R0")]), label = case[[1]])
    # The ordering's bias: the shape's interval lies above the truth.
    expect_true(fit$above[["shape"]], label = case[[1]])
  }
})

test_that("gamma periods of shape 2: R0 is recovered, the shape is not", {
  fit <- fixed_latent_fit(3, "gamma", rate = 2, shape = 2)
  expect_true(fit$inside[["R0"]])
  expect_true(fit$above[["shape"]] && fit$above[["theta"]])
})
