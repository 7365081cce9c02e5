# Gamma and Weibull SIR likelihoods, through sir_loglik() and .C.

internal_form <- function(routine, parameters, infection, removal, s) {
  n <- length(removal)
  .C(routine, as.double(parameters), as.double(infection), as.double(removal),
     as.integer(s), n, n, pressure = double(1), statistic = double(1),
     logLikelihood = double(1), double(2 * n), integer(2 * n),
     integer(2 * n + 1), integer(2 * n + 1))
}

test_that("one case infected at -1 and removed at 0 gives the hand values", {
  cases <- data.frame(
    period = c("gamma", "weibull", "gamma", "weibull"),
    shape = c(1, 1, 2, 2),
    expected = c(log(0.5) - 1, log(0.5) - 1, 2 * log(0.5) - 1, -1)
  )
  for (i in seq_len(nrow(cases))) {
    value <- sir_loglik(-1, 0, susceptibles = 5, beta = 0.1, gamma = 0.5,
                        period = cases$period[i], shape = cases$shape[i])
    expect_equal(value, cases$expected[i], tolerance = 1e-12,
                 label = paste(cases$period[i], cases$shape[i]))
  }
  expect_equal(sir_loglik(-1, 0, 5, beta = 0.1, gamma = 0.5),
               log(0.5) - 1, tolerance = 1e-12)
})

test_that("the internal forms return the statistics of the Gibbs updates", {
  routines <- list(gamma = contagium:::C_gammaLikelihood_SIR,
                   weibull = contagium:::C_weibullLikelihood_SIR)
  for (shape in c(1, 2)) {
    for (period in names(routines)) {
      out <- internal_form(routines[[period]], c(0.1, 0.5, shape), -1, 0, 5)
      expect_equal(out$pressure, 5)
      expect_equal(out$statistic, 1)
      expect_equal(out$logLikelihood,
                   sir_loglik(-1, 0, 5, 0.1, 0.5, period, shape))
    }
  }
  # Periods 1, 2 and 0.5: the Weibull statistic is the sum of d^a.
  infection <- c(-1, 0.5, 1)
  removal <- c(0, 2.5, 1.5)
  gamma_out <- internal_form(routines$gamma, c(0.2, 0.7, 1.5), infection,
                             removal, 4)
  weibull_out <- internal_form(routines$weibull, c(0.2, 0.7, 1.5), infection,
                               removal, 4)
  expect_equal(gamma_out$statistic, 3.5)
  expect_equal(weibull_out$statistic, sum(c(1, 2, 0.5)^1.5))
  expect_equal(gamma_out$pressure, weibull_out$pressure)
})

test_that("the likelihoods match a direct evaluation on a small history", {
  # Infections at -1, 0.5 and 1; removals at 0, 2.5 and 1.5; 4 susceptibles
  # after the first infection (5 before it, one case removed at 0).
  infection <- c(-1, 0.5, 1)
  removal <- c(0, 2.5, 1.5)
  beta <- 0.2
  theta <- 0.7
  a <- 1.5
  # Events: I -1, R 0, I 0.5, I 1, R 1.5, R 2.5, with S * I in force
  # between them 4 * 1, 4 * 0, 3 * 1, 2 * 2, 2 * 1. The infection at 0.5
  # finds no infective and is left out of the event sum.
  integral <- 4 * 1 * 1 + 4 * 0 * 0.5 + 3 * 1 * 0.5 + 2 * 2 * 0.5 +
    2 * 1 * 1
  events <- log(1) + log(beta * 3 * 1) + log(2) + log(1)
  d <- removal - infection
  expected_gamma <- events - beta * integral +
    sum(dgamma(d, a, rate = theta, log = TRUE))
  expected_weibull <- events - beta * integral +
    sum(dweibull(d, a, theta^(-1 / a), log = TRUE))
  expect_equal(sir_loglik(infection, removal, 4, beta, theta, "gamma", a),
               expected_gamma, tolerance = 1e-12)
  expect_equal(sir_loglik(infection, removal, 4, beta, theta, "weibull", a),
               expected_weibull, tolerance = 1e-12)
})

test_that("shape 1 reduces both families to the Markov likelihood", {
  set.seed(4)
  epi <- simulate_sir(60, beta = 0.03, rate = 0.8, min_cases = 20)
  markov <- sir_loglik(epi$infection_times, epi$removal_times, 60, 0.03, 0.8)
  for (period in c("gamma", "weibull")) {
    expect_equal(sir_loglik(epi$infection_times, epi$removal_times, 60, 0.03,
                            0.8, period, shape = 1), markov,
                 tolerance = 1e-10)
  }
  # The exponential family ignores `shape`.
  expect_identical(sir_loglik(epi$infection_times, epi$removal_times, 60,
                              0.03, 0.8, shape = 3), markov)
})

test_that("a removal before its infection gives -Inf", {
  # Case 3 is removed at 2 and infected at 2.5; the counts stay
  # non-negative, so only its period density is impossible.
  infection <- c(-2, -1, 2.5)
  removal <- c(0, 3, 2)
  for (period in c("gamma", "weibull")) {
    expect_equal(sir_loglik(infection, removal, 5, 0.1, 0.5, period, 2),
                 -Inf)
  }
})

test_that("sir_loglik() rejects a bad period or shape", {
  expect_error(sir_loglik(-1, 0, 5, 0.1, 0.5, period = "lognormal"),
               "`period` must be one of")
  expect_error(sir_loglik(-1, 0, 5, 0.1, 0.5, "gamma", shape = 0), "`shape`")
  expect_error(sir_loglik(-1, 0, 5, 0.1, 0.5, "weibull", shape = NA),
               "`shape`")
  expect_error(sir_loglik(-1, 0, 5, 0.1, 0.5, "weibull", shape = c(1, 2)),
               "`shape`")
})
