# The labelled SIR log-likelihood: hand-computed values, impossible
# histories, and its exact relation to the ordered form.

test_that("the labelled log-likelihood matches hand-computed values", {
  # Case 2 is infected first (t = -2) and infects case 1 (t = 1); N = 11.
  # S * Inf: 10 * 1 on [-2, 1], 9 * 2 on [1, 3], 9 * 1 on [3, 4]: P = 75.
  # One non-index infection, finding c = 1 infective: log c = 0.
  # Periods 3 (case 1) and 5 (case 2).
  pressure <- 10 * 3 + 18 * 2 + 9 * 1
  infection_part <- log(0.05) + log(1) - 0.05 * pressure
  cases <- list(
    list(period = "exponential", rate = 0.3, shape = 1,
         periods = 2 * log(0.3) - 0.3 * 8),
    list(period = "gamma", rate = 0.6, shape = 2,
         periods = 2 * (2 * log(0.6) - lgamma(2)) + log(3) + log(5) -
           0.6 * 8),
    list(period = "weibull", rate = 0.1, shape = 1.5,
         periods = 2 * log(1.5 * 0.1) + 0.5 * (log(3) + log(5)) -
           0.1 * (3^1.5 + 5^1.5))
  )
  for (case in cases) {
    value <- sir_loglik(c(1, -2), c(4, 3), susceptibles = 10, beta = 0.05,
                        gamma = case$rate, period = case$period,
                        shape = case$shape, labelled = TRUE)
    expect_equal(value, infection_part + case$periods, tolerance = 1e-12,
                 label = case$period)
  }
  # Three cases, the third infected while two are infectious (c = 2), and
  # the history shifted in time and listed in another order.
  # Infections 0 (index), 1, 2; removals 3, 2.5, 4; N = 5.
  # S * Inf: 4 * 1 on [0, 1], 3 * 2 on [1, 2], 2 * 3 on [2, 2.5],
  # 2 * 2 on [2.5, 3], 2 * 1 on [3, 4].
  p3 <- 4 * 1 + 6 * 1 + 6 * 0.5 + 4 * 0.5 + 2 * 1
  d3 <- c(3, 1.5, 2)
  expected <- 2 * log(0.2) + log(1) + log(2) - 0.2 * p3 +
    sum(dexp(d3, 0.7, log = TRUE))
  for (shift in c(0, 100)) {
    order <- c(3, 1, 2)
    value <- sir_loglik((c(0, 1, 2) + shift)[order], (c(3, 2.5, 4) + shift)[order],
                        susceptibles = 4, beta = 0.2, gamma = 0.7,
                        labelled = TRUE)
    expect_equal(value, expected, tolerance = 1e-12)
  }
})

test_that("impossible labelled histories have log-likelihood -Inf", {
  run <- function(infection, removal) {
    sir_loglik(infection, removal, susceptibles = 5, beta = 0.1, gamma = 1,
               labelled = TRUE)
  }
  # Case 2 infected after case 1's removal, with nobody infectious.
  expect_identical(run(c(0, 5), c(2, 7)), -Inf)
  # An infection after its own removal, or at it.
  expect_identical(run(c(0, 5), c(6, 4)), -Inf)
  expect_identical(run(c(0, 4), c(6, 4)), -Inf)
  # A removal at the very time of an infection has not yet happened.
  expect_true(is.finite(run(c(0, 2), c(2, 5))))
  # Removals in any order: case 1 removed last is still fine.
  expect_true(is.finite(run(c(0, 1), c(9, 2))))
})

test_that("the labelled and ordered forms differ by the S and I factors", {
  # The ordered form also scores which susceptible is infected (S just
  # before each non-index infection) and which infective is removed (I
  # just before each removal); nothing else differs.
  set.seed(3)
  epi <- simulate_sir(60, beta = 0.03, rate = 1, min_cases = 15)
  inf <- epi$infection_times
  rem <- epi$removal_times
  infectives <- vapply(rem, function(t) sum(inf < t) - sum(rem < t), 0)
  later <- inf[inf > min(inf)]
  susceptible <- vapply(later, function(t) 61 - sum(inf < t), 0)
  ordered <- sir_loglik(inf, rem, 60, 0.03, 1)
  labelled <- sir_loglik(inf, rem, 60, 0.03, 1, labelled = TRUE)
  expect_equal(ordered - labelled,
               sum(log(susceptible)) + sum(log(infectives)),
               tolerance = 1e-10)
})

test_that("sir_loglik(labelled = TRUE) names the argument at fault", {
  expect_error(sir_loglik(c(0, 1), c(2, 3), 5, 0.1, 1, labelled = NA),
               "`labelled` must be TRUE or FALSE")
  expect_error(sir_loglik(c(0, 1, 2), c(2, 3, 4), 1, 0.1, 1,
                          labelled = TRUE),
               "`susceptibles` \\(1\\) is fewer than the 2 infections")
})
