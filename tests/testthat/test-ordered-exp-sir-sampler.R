test_that("expMH_SIR follows set.seed", {
  inputs <- exp_sir_inputs()
  set.seed(11)
  a <- call_exp_sir(inputs, 200L)
  set.seed(11)
  b <- call_exp_sir(inputs, 200L)
  set.seed(12)
  c <- call_exp_sir(inputs, 200L)
  expect_identical(a, b)
  expect_false(identical(a$infRateSIR, c$infRateSIR))
})

test_that("with known infection times only the two rates are drawn", {
  inputs <- exp_sir_inputs(missing = 0L)
  # For this history the infection pressure is 58.7 and the infectious
  # periods sum to 7.2 (worked by hand in the timeline tests' manner).
  pressure <- 5 + 9 + 13.5 + 8 + 6.4 + 2.8 + 14
  periods <- 7.2
  set.seed(21)
  out <- call_exp_sir(inputs, 50L, sampleSize = 53L)
  after_sampler <- .Random.seed
  set.seed(21)
  beta <- gamma <- numeric(50)
  for (i in 1:50) {
    beta[i] <- rgamma(1, shape = 3 + 1, scale = 1 / (pressure + 1))
    gamma[i] <- rgamma(1, shape = 4 + 1, scale = 1 / (periods + 1))
  }
  expect_identical(after_sampler, .Random.seed)
  expect_equal(out$infRateSIR[1:50], beta)
  expect_equal(out$remRateSIR[1:50], gamma)
  expect_identical(out$acceptanceRate, 0L)
  # The sums cover the 50 kept iterations and are divided by sampleSize.
  expect_equal(out$infectionTimes, inputs$initialValues$infectionTimes *
                 50 / 53)
  # Each stored log-likelihood is that of the history under its rates.
  for (k in c(1, 25, 50)) {
    expect_equal(out$logLikelihood[k],
                 sir_loglik(inputs$initialValues$infectionTimes,
                            inputs$removalTimes, 10, beta[k], gamma[k]))
  }
})

test_that("moves keep infection times ordered, bounded and possible", {
  cases <- list(
    exp_sir_inputs(),
    exp_sir_inputs(removals = c(0, 4), times = c(-1, -0.5)),
    exp_sir_inputs(removals = c(0, 0, 1, 1, 3),
                   times = c(-2, -1, -0.5, 0.5, 0.8))
  )
  for (inputs in cases) {
    bounds <- inputs$settings$infectedBeforeDay
    previous <- NULL
    for (k in 1:30) {
      set.seed(5)
      state <- exp_sir_state(inputs, k)$infectionTimes
      expect_false(is.unsorted(state, strictly = TRUE))
      expect_true(all(state[-1] <= bounds[-1]))
      expect_true(is_feasible_sir(state, inputs$removalTimes))
      # the first infection is redrawn in every iteration
      if (!is.null(previous)) expect_false(state[1] == previous[1])
      previous <- state
    }
  }
})

test_that("an empty proposal interval is rejected, not fatal", {
  # Case 1's bound lies far below case 0's infection: every proposal is NaN.
  inputs <- exp_sir_inputs(removals = c(0, 4), times = c(-1, -0.5),
                           bounds = c(0, -1e6))
  set.seed(2)
  out <- call_exp_sir(inputs, 100L)
  expect_identical(out$acceptanceRate, 0L)
  expect_true(all(is.finite(out$infRateSIR)))
})
