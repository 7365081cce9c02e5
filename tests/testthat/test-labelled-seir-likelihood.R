# Two cases among N = 4: case 1 infectious on (-1, 0) infects case 2 at
# -0.5; case 2 is infectious on (0.5, 2). One count (c = 1), and the
# pressure is 0.5 on case 2 plus 2 * (1 + 1.5) on the two never infected:
# P = 5.5.
two_cases <- list(infection = c(-2, -0.5), onset = c(-1, 0.5),
                  removal = c(0, 2))

test_that("labelled SEIR log-likelihood matches hand-computed values", {
  h <- two_cases
  cases <- list(
    list(args = list(delta = 1, gamma = 0.5),
         value = log(0.2) - 0.2 * 5.5 + 2 * (0 - 1) +
           2 * log(0.5) - 0.5 * 2.5),
    list(args = list(gamma = 0.5, latent = latent_fixed(1)),
         value = log(0.2) - 1.1 + 2 * log(0.5) - 0.5 * 2.5),
    list(args = list(gamma = 2, latent = latent_gamma(2, 3),
                     period = "gamma", shape = 3),
         value = log(0.2) - 1.1 + 2 * (2 * log(3) - 3) +
           2 * (3 * log(2) - log(2)) + 2 * log(1.5) - 2 * 2.5),
    list(args = list(gamma = 0.5, latent = latent_exponential(mean = 2),
                     period = "weibull", shape = 2),
         # Weibull density a theta d^(a-1) exp(-theta d^a), d = 1 and 1.5
         value = log(0.2) - 1.1 + 2 * (log(0.5) - 0.5) +
           log(2 * 0.5) - 0.5 + log(2 * 0.5 * 1.5) - 0.5 * 1.5^2)
  )
  for (case in cases) {
    value <- do.call(seir_loglik, c(list(h$infection, h$onset, h$removal,
                                         susceptibles = 3, beta = 0.2,
                                         labelled = TRUE), case$args))
    expect_equal(value, case$value, tolerance = 1e-12)
  }
  # The earliest infection is the index case whatever its label: the same
  # history with the cases listed the other way round scores the same.
  expect_equal(
    labelled_seir_loglik(rev(h$infection), rev(h$onset), rev(h$removal), 3,
                         0.2, delta = 1, gamma = 0.5),
    cases[[1]]$value, tolerance = 1e-12)
})

test_that("a shift of every time leaves the labelled likelihood unchanged", {
  h <- two_cases
  a <- labelled_seir_loglik(h$infection, h$onset, h$removal, 3, 0.2,
                            delta = 1, gamma = 0.5)
  b <- labelled_seir_loglik(h$infection + 7, h$onset + 7, h$removal + 7, 3,
                            0.2, delta = 1, gamma = 0.5)
  expect_equal(a, b, tolerance = 1e-12)
})

test_that("native labelled SEIR likelihood agrees with a plain-R double sum", {
  set.seed(11)
  laws <- list(
    list(latent = latent_exponential(mean = 1.5), period = "exponential",
         shape = 1, density = function(l) dexp(l, 1 / 1.5, log = TRUE)),
    list(latent = latent_gamma(2.5, 1.2), period = "gamma", shape = 0.7,
         density = function(l) dgamma(l, 2.5, 1.2, log = TRUE)),
    list(latent = latent_gamma(0.8, 2), period = "weibull", shape = 1.7,
         density = function(l) dgamma(l, 0.8, 2, log = TRUE))
  )
  for (law in laws) {
    for (n in c(1, 2, 7, 40)) {
      h <- random_labelled_history(n, latent = function() rgamma(1, 2),
                                   infectious = function() rexp(1, 0.7))
      population <- n + 5
      native <- labelled_seir_loglik(h$infection, h$onset, h$removal,
                                     population - 1, beta = 0.03,
                                     gamma = 0.8, latent = law$latent,
                                     period = law$period, shape = law$shape)
      reference <- reference_labelled_seir_loglik(
        h$infection, h$onset, h$removal, population, 0.03, law$density,
        reference_period_density(law$period, 0.8, law$shape))
      expect_equal(native, reference, tolerance = 1e-10,
                   info = paste(law$period, n))
    }
  }
  # A fixed latent period: the same history with every latent period 1.3.
  h <- random_labelled_history(25, latent = function() 1.3)
  expect_equal(
    labelled_seir_loglik(h$infection, h$onset, h$removal, 30, 0.03,
                         gamma = 0.8, latent = latent_fixed(1.3)),
    reference_labelled_seir_loglik(h$infection, h$onset, h$removal, 31,
                                   0.03, function(l) 0,
                                   reference_period_density("exponential",
                                                            0.8)),
    tolerance = 1e-10)
})

test_that("impossible labelled SEIR histories score -Inf", {
  h <- two_cases
  score <- function(infection = h$infection, onset = h$onset,
                    removal = h$removal, latent = NULL) {
    if (is.null(latent)) {
      labelled_seir_loglik(infection, onset, removal, 3, 0.2, delta = 1,
                           gamma = 0.5)
    } else {
      labelled_seir_loglik(infection, onset, removal, 3, 0.2, gamma = 0.5,
                           latent = latent)
    }
  }
  # Case 2 infected while case 1 is still exposed: no infectious case.
  expect_equal(score(infection = c(-2, -1.5)), -Inf)
  # ... or after case 1's removal.
  expect_equal(score(infection = c(-2, 0.1), onset = c(-1, 0.5)), -Inf)
  # Periods out of order.
  expect_equal(score(onset = c(-2.5, 0.5)), -Inf)
  expect_equal(score(onset = c(-1, 2.5)), -Inf)
  # A latent period other than the fixed length.
  expect_equal(score(latent = latent_fixed(1.2)), -Inf)
  expect_gt(score(latent = latent_fixed(1)), -Inf)
  # Case 1 removed exactly at case 2's infection still infects it.
  expect_gt(score(infection = c(-2, 0), onset = c(-1, 0.5)), -Inf)
})

test_that("labelled SEIR likelihood rejects bad arguments by name", {
  h <- two_cases
  expect_error(labelled_seir_loglik(h$infection, h$onset[1], h$removal, 3,
                                    0.2, delta = 1, gamma = 0.5),
               "`latency_times`")
  expect_error(labelled_seir_loglik(h$infection, h$onset, h$removal, 0,
                                    0.2, delta = 1, gamma = 0.5),
               "`susceptibles`")
  expect_error(labelled_seir_loglik(h$infection, h$onset, h$removal, 3,
                                    0.2, delta = 1, gamma = 0.5,
                                    latent = latent_fixed(1)), "`delta`")
  expect_error(labelled_seir_loglik(h$infection, h$onset, h$removal, 3,
                                    0.2, gamma = 0.5,
                                    latent = latent_gamma()), "`latent`")
  expect_error(labelled_seir_loglik(h$infection, h$onset, h$removal, 3,
                                    0.2, gamma = 0.5, latent = latent_fixed(1),
                                    period = "gamma", shape = -1), "`shape`")
  expect_error(seir_loglik(h$infection, h$onset, h$removal, 3, 0.2, 1, 0.5,
                           labelled = NA), "`labelled`")
})

test_that("latent_gamma() describes known or estimated gamma latent periods", {
  expect_null(latent_gamma()$mean)
  expect_equal(latent_gamma(4, 2)$mean, 2)
  expect_match(format(latent_gamma()), "estimated")
  expect_match(format(latent_gamma(4, 2)), "shape 4 and rate 2")
  expect_error(latent_gamma(shape = 2), "`rate`")
  expect_error(latent_gamma(rate = 2), "`shape`")
  expect_error(latent_gamma(-1, 2), "`shape`")
})
