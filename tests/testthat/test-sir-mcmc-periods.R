# sir_mcmc() with gamma and Weibull infectious periods.

covers <- function(draws, truth) {
  q <- stats::quantile(draws, c(0.025, 0.975), names = FALSE)
  q[1] <= truth && truth <= q[2]
}

recovery_cases <- data.frame(
  period = c("gamma", "weibull"),
  seed = c(21, 22),
  theta = c(2, 0.25),
  mean_period = c(1, gamma(1.5) * 0.25^(-1 / 2))
)

test_that("complete histories: beta, theta and shape are recovered", {
  for (i in seq_len(nrow(recovery_cases))) {
    case <- recovery_cases[i, ]
    set.seed(case$seed)
    epi <- simulate_sir(300, beta = 0.006, period = case$period,
                        rate = case$theta, shape = 2, min_cases = 150)
    expect_gt(length(epi$removal_times), 150)
    # The true infection times are not in removal order, so they are
    # passed directly and kept fixed.
    args <- native_args(case$period, epi$removal_times - epi$removal_times[1],
                        300L, epi$infection_times - epi$removal_times[1],
                        missing = 0L)
    set.seed(1)
    out <- run_nonmarkov(case$period, args, 4000, burn_in = 1001,
                      sample_size = 3000)
    expect_true(covers(out$infRateSIR, 0.006), label = case$period)
    expect_true(covers(out$infScaleSIR, case$theta), label = case$period)
    expect_true(covers(out$infShapeSIR, 2), label = case$period)
  }
})

test_that("with infection times sampled, beta and R0 are recovered", {
  # Infection times stay in the order of the removals, which pairs them
  # with the removals first in, first out; that favours regular periods,
  # so theta and the shape are not recovered, while beta and R0 are.
  for (i in seq_len(nrow(recovery_cases))) {
    case <- recovery_cases[i, ]
    set.seed(case$seed)
    epi <- simulate_sir(300, beta = 0.006, period = case$period,
                        rate = case$theta, shape = 2, min_cases = 150)
    set.seed(1)
    fit <- sir_mcmc(engine = "ordered", epi$removal_times, 300, period = case$period,
                    iterations = 8000, burn_in = 2000,
                    init = list(infection_times = sort(epi$infection_times),
                                infectious_shape = 2,
                                infectious_scale = case$theta,
                                infection_rate = 0.006), chains = 1)
    draws <- as.matrix(fit$chains)
    r0 <- draws[, "beta"] * 300 * fit$mean_period(draws)
    expect_true(covers(draws[, "beta"], 0.006), label = case$period)
    expect_true(covers(r0, 0.006 * 300 * case$mean_period),
                label = case$period)
  }
})

test_that("fits carry the period's chains and its mean period in R0", {
  for (period in c("gamma", "weibull")) {
    set.seed(5)
    fit <- sir_mcmc(engine = "ordered", abakaliki$removal_day, 119, period = period,
                    iterations = 600, burn_in = 100, thin = 2, chains = 1)
    expect_s3_class(fit, "contagium_fit")
    expect_identical(colnames(fit$chains), c("beta", "theta", "shape"))
    expect_identical(fit$sampler, paste0(period, "MH_SIR"))
    expect_equal(coda::niter(fit$chains), 250)
    draws <- as.matrix(fit$chains)
    mean_period <- if (period == "gamma") {
      draws[, "shape"] / draws[, "theta"]
    } else {
      gamma(1 + 1 / draws[, "shape"]) * draws[, "theta"]^(-1 / draws[, "shape"])
    }
    s <- summary(fit)
    expect_equal(s["R0", "mean"],
                 mean(draws[, "beta"] * 119 * mean_period))
    expect_true(all(draws[, "shape"] >= 0.01 & draws[, "shape"] <= 100))
    expect_output(print(fit), paste(period, "infectious periods"))
  }
})

test_that("user priors reach the sampler in its own order", {
  # A tight prior on the shape, given as c(shape, rate) for both families
  # (the gamma sampler reads the pair the other way round).
  for (period in c("gamma", "weibull")) {
    set.seed(9)
    fit <- sir_mcmc(engine = "ordered", abakaliki$removal_day, 119, period = period,
                    iterations = 1500, burn_in = 500,
                    priors = list(infectious_shape = c(4000, 1000)), chains = 1)
    expect_equal(mean(as.matrix(fit$chains)[, "shape"]), 4, tolerance = 0.05,
                 label = period)
  }
})

test_that("bad gamma and Weibull settings are refused with the argument", {
  r <- abakaliki$removal_day
  run <- function(...) {
    sir_mcmc(engine = "ordered", r, 119, iterations = 10, burn_in = 1, chains = 1, ...)
  }
  expect_error(run(period = "lognormal"), "`period` must be one of")
  expect_error(run(period = "gamma", init = list(infectious_shape = 0.001)),
               "`init\\$infectious_shape` must lie in \\[0.01, 100\\]")
  expect_error(run(period = "weibull", init = list(infectious_shape = 101)),
               "`init\\$infectious_shape` must lie in")
  expect_error(run(period = "gamma", init = list(infectious_scale = -1)),
               "`init\\$infectious_scale` must be a single positive number")
  expect_error(run(period = "gamma", priors = list(theta = c(0.5, 1))),
               "`priors\\$theta` must have a first element .* above 0.99")
  expect_error(run(period = "gamma", priors = list(infectious_shape = 1)),
               "`priors\\$infectious_shape` must be a pair")
  expect_error(run(period = "weibull", priors = list(theta = c(1, 1))),
               "`priors` has unknown element 'theta'")
  expect_error(run(period = "gamma", priors = list(removal_rate = c(1, 1))),
               "`priors` has unknown element 'removal_rate'")
  expect_error(run(period = "weibull", init = list(removal_rate = 1)),
               "`init` has unknown element 'removal_rate'")
  expect_error(run(period = "exponential", init = list(infectious_shape = 1)),
               "`init` has unknown element 'infectious_shape'")
  expect_error(sir_mcmc(engine = "ordered", c(3, 3, 3), 10, period = "weibull", iterations = 10,
                        burn_in = 1), "`removals` must not all be equal")
  # Without infection-time moves the first-infection prior is not used.
  expect_s3_class(run(period = "gamma", priors = list(theta = c(0.5, 1)),
                      update_infection_times = FALSE), "contagium_fit")
})
