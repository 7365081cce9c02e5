# forecast(): simulations onward from each kept draw's state at the end
# of observation, checked where their distribution is known, and its
# arguments, printing and plots.

tight <- function(x) prior_gamma(1e6, 1e6 / x)

# Two removals (0 and 1) observed until `until` in a population of N, the
# parameters held at their values by narrow priors; two chains, so that a
# forecast that paired a draw's parameters with another draw's state would
# show.
held_fit <- function(N, period, beta, rate, shape = 1, until = 2,
                     iterations = 20000) {
  rate_name <- if (period == "exponential") "removal_rate" else
    "infectious_scale"
  priors <- list(infection_rate = tight(beta))
  priors[[rate_name]] <- tight(rate)
  init <- list(infection_rate = beta)
  init[[rate_name]] <- rate
  if (period != "exponential") {
    priors$infectious_shape <- tight(shape)
    init$infectious_shape <- shape
  }
  suppressWarnings(sir_mcmc(c(0, 1), susceptibles = N - 1, period = period,
                            observed_until = until, iterations = iterations,
                            burn_in = 500, chains = 2, seed = 3,
                            priors = priors, init = init))
}

test_that("an unremoved case's remaining period is its period given that it has lasted so far", {
  # N = 3: the one individual not removed is unremoved or never infected,
  # and nobody is left to infect, so the forecast's only removal is that
  # case's, at the end of its period.
  cases <- list(
    list(period = "exponential", rate = 1.2, shape = 1,
         tail = function(d) pexp(d, 1.2, lower.tail = FALSE)),
    list(period = "gamma", rate = 2.4, shape = 2,
         tail = function(d) pgamma(d, 2, 2.4, lower.tail = FALSE)),
    list(period = "weibull", rate = 1.2, shape = 1.5,
         tail = function(d) exp(-1.2 * d^1.5))
  )
  for (x in cases) {
    fit <- held_fit(3, x$period, 0.8, x$rate, x$shape)
    ahead <- forecast(fit, horizon = 5, seed = 1)
    m <- ahead$draws$unremoved
    expect_identical(ahead$draws$final_size, 2L + as.integer(m))
    with_case <- m == 1
    expect_true(all(ahead$draws$end[!with_case] == 1))
    elapsed <- 2 - vapply(fit$unremoved_draws[with_case], `[`, 0, 1)
    total <- elapsed + ahead$draws$end[with_case] - 2
    # P(D > total | D > elapsed) is uniform
    u <- x$tail(total) / x$tail(elapsed)
    expect_gt(suppressWarnings(ks.test(u, "punif")$p.value), 0.001,
              label = x$period)
  }
})

test_that("new infections compete with removals at the fitted rates", {
  # N = 4, two removed: with one unremoved case and one susceptible the
  # next event is an infection with probability beta / (beta + gamma);
  # with two unremoved cases nobody is left to infect.
  beta <- 0.6
  gamma <- 2
  fit <- held_fit(4, "exponential", beta, gamma, until = 1.5)
  ahead <- forecast(fit, seed = 4)
  d <- ahead$draws
  expect_true(all(d$final_size[d$unremoved == 0] == 2))
  expect_true(all(d$final_size[d$unremoved == 2] == 4))
  one <- d$final_size[d$unremoved == 1]
  expect_true(all(one %in% 3:4))
  p <- beta / (beta + gamma)
  expect_lt(abs(mean(one == 4) - p), 4 * sqrt(p * (1 - p) / length(one)))
})

test_that("daily removals, their bands and the final size come from the simulations", {
  seen <- abakaliki$removal_day[abakaliki$removal_day <= 45]
  fit <- suppressWarnings(sir_mcmc(seen, susceptibles = 119,
                                   observed_until = 45, iterations = 600,
                                   burn_in = 100, chains = 2, seed = 1))
  ahead <- forecast(fit, horizon = 10, level = c(0.5, 0.9), seed = 2)
  expect_s3_class(ahead, "contagium_forecast")
  expect_identical(dim(ahead$counts), c(1000L, 10L))
  expect_named(ahead$daily, c("day", "time", "mean", "q5", "q25", "q50",
                              "q75", "q95"))
  expect_equal(ahead$daily$mean, colMeans(ahead$counts))
  expect_equal(ahead$cumulative$q95,
               apply(t(apply(ahead$counts, 1, cumsum)), 2, quantile, 0.95,
                     names = FALSE))
  expect_true(all(ahead$draws$final_size >= length(seen) +
                    rowSums(ahead$counts)))
  expect_equal(ahead$final_size[["q50"]], median(ahead$draws$final_size))
  # the same seed gives the same forecast, and leaves the stream alone
  set.seed(9)
  before <- .Random.seed
  expect_identical(forecast(fit, horizon = 10, seed = 2)$counts,
                   ahead$counts)
  expect_identical(.Random.seed, before)
  expect_identical(nrow(forecast(fit, ndraws = 50, seed = 1)$draws), 50L)
  expect_output(print(ahead), "Final size: median")
  expect_identical(as.data.frame(ahead), ahead$daily)
})

test_that("forecasts of dated removals come back in dates and plot on a date axis", {
  start <- as.Date("1967-01-01")
  seen <- abakaliki$removal_day[abakaliki$removal_day <= 45]
  fit <- suppressWarnings(sir_mcmc(start + seen, susceptibles = 119,
                                   observed_until = start + 45,
                                   iterations = 300, burn_in = 100,
                                   chains = 1, seed = 1))
  ahead <- forecast(fit, horizon = 7, seed = 1)
  expect_s3_class(ahead$daily$time, "Date")
  expect_identical(ahead$daily$time, start + 45 + 1:7)
  expect_s3_class(ahead$end, "Date")
  later <- start + abakaliki$removal_day[abakaliki$removal_day > 45]
  path <- tempfile(fileext = ".pdf")
  grDevices::pdf(path)
  on.exit(unlink(path))
  expect_invisible(plot(ahead, truth = later))
  expect_invisible(plot(ahead, cumulative = TRUE))
  grDevices::dev.off()
  expect_error(plot(ahead, truth = 50), "`truth` must be Date times")
})

test_that("bad arguments to forecast() are errors naming them", {
  complete <- suppressWarnings(sir_mcmc(abakaliki$removal_day, 119,
                                        iterations = 200, burn_in = 50,
                                        chains = 1, seed = 1))
  expect_error(forecast(complete), "`object` is a fit of a complete outbreak")
  seen <- abakaliki$removal_day[abakaliki$removal_day <= 45]
  fit <- suppressWarnings(sir_mcmc(seen, susceptibles = 119,
                                   observed_until = 45, iterations = 200,
                                   burn_in = 50, chains = 1, seed = 1))
  cases <- list(
    list(list(horizon = 0), "`horizon` must be at least 1"),
    list(list(horizon = 2.5), "`horizon` must be a single whole number"),
    list(list(level = 1.2), "`level` must be probabilities between 0 and 1"),
    list(list(level = character()), "`level` must be probabilities"),
    list(list(ndraws = -3), "`ndraws` must be at least 1"),
    list(list(seed = "a"), "`seed` must be a single whole number"),
    list(list(horizn = 3), "`horizn` is not an argument of forecast\\(\\)")
  )
  for (case in cases) {
    expect_error(do.call(forecast, c(list(fit), case[[1]])), case[[2]],
                 info = case[[2]])
  }
})
