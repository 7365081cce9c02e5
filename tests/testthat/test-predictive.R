# simulate(fit): epidemics drawn from the posterior of a fit.

test_that("one infective and one susceptible: the second case occurs with the probability each period gives", {
  # The first case infects the only susceptible before its removal with
  # probability 1 - E[exp(-beta D)] for its infectious period D, whatever
  # its latent period.
  weibull_escape <- stats::integrate(function(d)
    exp(-d) * stats::dweibull(d, 1.5, 0.8^(-1 / 1.5)), 0, Inf)$value
  cases <- list(
    list(model = "SIR", period = "exponential", latent = NULL,
         draws = list(beta = 1, gamma = 3), p = 1 / 4),
    list(model = "SIR", period = "gamma", latent = NULL,
         draws = list(beta = 1, theta = 2, shape = 3), p = 1 - (2 / 3)^3),
    list(model = "SIR", period = "weibull", latent = NULL,
         draws = list(beta = 1, theta = 0.8, shape = 1.5),
         p = 1 - weibull_escape),
    list(model = "SEIR", period = "exponential", latent = latent_fixed(2),
         draws = list(beta = 1, gamma = 3), p = 1 / 4),
    list(model = "SEIR", period = "exponential",
         latent = latent_exponential(),
         draws = list(beta = 1, delta = 0.5, gamma = 0.5), p = 2 / 3)
  )
  nsim <- 3000
  for (case in cases) {
    fit <- fixture_fit(case$draws, removals = 10, susceptibles = 1,
                       model = case$model, period = case$period,
                       latent = case$latent)
    sims <- simulate(fit, nsim = nsim, seed = 4, take_off = FALSE)
    second <- mean(tabulate(sims$simulation, nsim) == 2)
    se <- sqrt(case$p * (1 - case$p) / nsim)
    expect_lt(abs(second - case$p), 4 * se,
              label = paste(case$model, case$period, format(case$latent)))
  }
})

test_that("simulated epidemics line up on the observed first removal and keep each case's order of events", {
  fit <- fixture_fit(list(beta = c(0.02, 0.03), gamma = c(0.5, 0.6)),
                     removals = c(12, 15, 20), susceptibles = 60,
                     model = "SEIR", latent = latent_fixed(2))
  sims <- simulate(fit, nsim = 40, seed = 1)
  expect_named(sims, c("simulation", "draw", "case", "infection", "latency",
                       "removal"))
  first <- tapply(sims$removal, sims$simulation, min)
  expect_equal(as.vector(first), rep(12, 40))
  by_sim <- split(sims, sims$simulation)
  expect_true(all(vapply(by_sim, function(s) !is.unsorted(s$removal) &&
                           identical(s$case, seq_len(nrow(s))), TRUE)))
  expect_equal(sims$latency - sims$infection, rep(2, nrow(sims)))
  expect_true(all(sims$latency < sims$removal))
  # The parameters of each simulation are those of the draw it names.
  parameters <- attr(sims, "parameters")
  expect_equal(nrow(parameters), 40)
  expect_equal(parameters$beta, c(0.02, 0.03)[parameters$draw])
  expect_equal(sims$draw, parameters$draw[sims$simulation])
  expect_identical(attr(sims, "observed"), c(12, 15, 20))
})

test_that("latent periods come from the drawn latent parameters where they are estimated", {
  cases <- list(
    list(latent = latent_exponential(), draws = list(delta = 0.25),
         cdf = function(x) stats::pexp(x, 0.25)),
    list(latent = latent_gamma(), draws = list(delta = 2, latent_shape = 5),
         cdf = function(x) stats::pgamma(x, 5, 2)),
    list(latent = latent_gamma(shape = 3, rate = 1), draws = list(),
         cdf = function(x) stats::pgamma(x, 3, 1))
  )
  for (case in cases) {
    fit <- fixture_fit(c(list(beta = 0.01), case$draws, list(gamma = 1)),
                       removals = 0, susceptibles = 300, model = "SEIR",
                       latent = case$latent)
    sims <- simulate(fit, nsim = 30, seed = 2, min_cases = 50)
    latent <- sims$latency - sims$infection
    expect_gte(length(latent), 1500)
    expect_gt(stats::ks.test(latent, case$cdf)$p.value, 0.001,
              label = format(case$latent))
  }
})

test_that("simulate() repeats with its seed and leaves the user's random stream alone", {
  fit <- fixture_fit(list(beta = c(0.01, 0.02), gamma = c(0.4, 0.5)),
                     removals = c(0, 3), susceptibles = 40)
  set.seed(10)
  before <- stats::runif(3)
  set.seed(10)
  a <- simulate(fit, nsim = 20, seed = 5)
  expect_identical(stats::runif(3), before)
  b <- simulate(fit, nsim = 20, seed = 5)
  expect_identical(a, b)
  expect_false(identical(a$removal, simulate(fit, nsim = 20, seed = 6)$removal))
  expect_equal(as.integer(attr(a, "seed")), 5L)
})

test_that("simulate() with min_cases conditions every epidemic on its size", {
  fit <- fixture_fit(list(beta = 0.012, gamma = 1), removals = c(0, 1),
                     susceptibles = 100)
  sizes <- tabulate(simulate(fit, nsim = 50, seed = 3,
                             min_cases = 5)$simulation)
  expect_true(all(sizes >= 5))
  expect_error(simulate(fixture_fit(list(beta = 1e-6, gamma = 10), 0, 100),
                        nsim = 2, min_cases = 50, max_tries = 5),
               "`min_cases` was not reached")
})

test_that("simulate() refuses bad arguments, naming them", {
  fit <- fixture_fit(list(beta = 0.01, gamma = 0.5), removals = c(0, 2),
                     susceptibles = 10)
  bad <- list(
    list(args = list(nsim = 0), arg = "nsim"),
    list(args = list(nsim = 2.5), arg = "nsim"),
    list(args = list(seed = "a"), arg = "seed"),
    list(args = list(min_cases = 12), arg = "min_cases"),
    list(args = list(max_tries = NA), arg = "max_tries")
  )
  for (case in bad) {
    expect_error(do.call(simulate, c(list(fit), case$args)),
                 paste0("`", case$arg, "`"))
  }
})

test_that("a fitted model's predictive check runs end to end and draws one page", {
  fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
                  iterations = 2000, burn_in = 200, seed = 1)
  sims <- simulate(fit, nsim = 30, seed = 1)
  expect_true(all(sims$draw %in% seq_len(nrow(as.matrix(fit$chains)))))
  file <- tempfile(fileext = ".pdf")
  grDevices::pdf(file)
  expect_message(expect_invisible(plot(fit, which = "predictive",
                                      simulations = sims)),
                 "at least 2 cases: [0-9.]+% of the simulated runs died out")
  expect_message(plot(fit, which = "predictive", nsim = 10, seed = 2,
                      take_off = FALSE), "every simulated run")
  grDevices::dev.off()
  expect_error(plot(fit, which = "predictive", simulations = 1:3),
               "`simulations`")
  expect_equal(coef(fit), colMeans(as.matrix(fit$chains)))
  expect_identical(nobs(fit), 30L)
  for (refused in list(residuals, logLik, stats::AIC)) {
    expect_error(refused(fit), "simulate|posterior")
  }
})
