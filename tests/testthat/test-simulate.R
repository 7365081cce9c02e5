test_that("simulate_sir() returns a history sir_mcmc() can take", {
  for (period in c("exponential", "gamma", "weibull")) {
    set.seed(8)
    epi <- simulate_sir(150, beta = 0.004, period = period, rate = 0.5,
                        shape = 2, min_cases = 30)
    expect_s3_class(epi, "contagium_epidemic")
    expect_false(is.unsorted(epi$removal_times))
    expect_length(epi$infection_times, length(epi$removal_times))
    expect_true(all(epi$infection_times < epi$removal_times))
    expect_gte(length(epi$removal_times), 30)
    expect_lte(length(epi$removal_times), 151)
    expect_equal(min(epi$infection_times), 0)
    expect_true(is_feasible_sir(epi$infection_times, epi$removal_times))
    expect_output(print(epi), "Simulated SIR epidemic")
  }
})

test_that("simulated infectious periods follow the chosen distribution", {
  set.seed(10)
  # Nearly everyone is infected, so many periods to test.
  epi <- simulate_sir(300, beta = 0.05, period = "gamma", rate = 2,
                      shape = 3, min_cases = 200)
  periods <- epi$removal_times - epi$infection_times
  expect_gt(suppressWarnings(
    stats::ks.test(periods, "pgamma", shape = 3, rate = 2)$p.value), 0.01)
  set.seed(10)
  epi <- simulate_sir(300, beta = 0.05, period = "weibull", rate = 0.5,
                      shape = 1.5, min_cases = 200)
  periods <- epi$removal_times - epi$infection_times
  expect_gt(suppressWarnings(stats::ks.test(
    periods, "pweibull", shape = 1.5, scale = 0.5^(-1 / 1.5))$p.value), 0.01)
})

test_that("simulate_sir() follows set.seed and checks its arguments", {
  set.seed(1)
  a <- simulate_sir(50, 0.01, rate = 0.3)
  set.seed(1)
  expect_identical(simulate_sir(50, 0.01, rate = 0.3), a)
  expect_error(simulate_sir(-1, 0.01, rate = 1), "`susceptibles`")
  expect_error(simulate_sir(10, 0, rate = 1), "`beta`")
  expect_error(simulate_sir(10, 0.1, rate = NA), "`rate`")
  expect_error(simulate_sir(10, 0.1, "gamma", rate = 1, shape = -2),
               "`shape`")
  expect_error(simulate_sir(10, 0.1, "normal", rate = 1), "`period` must be one of")
  expect_error(simulate_sir(10, 0.1, rate = 1, min_cases = 20), "`min_cases`")
  expect_error(simulate_sir(10, 1e-6, rate = 10, min_cases = 5,
                            max_tries = 3), "not reached in 3")
})

test_that("large simulations report progress and keep their draws", {
  # progressr's progression conditions, counted as they are signalled;
  # every 1000 infections of a large outbreak, once per simulate() epidemic.
  count_progress <- function(expr) {
    n <- 0
    withCallingHandlers(expr, progression = function(cond) {
      if (inherits(cond, "progression")) n <<- n + 1
    })
    n
  }
  skip_if_not_installed("progressr")
  # progressr reports nothing in non-interactive sessions unless enabled.
  withr::local_options(progressr.enable = TRUE)
  set.seed(5)
  big <- NULL
  n <- count_progress(big <- simulate_sir(5000, 0.0005, rate = 1,
                                          min_cases = 2500))
  # One condition on creation and one per 1000 infections at least.
  expect_gte(n, length(big$infection_times) %/% 1000)
  # The same seed without progress handlers draws the same outbreak.
  set.seed(5)
  again <- simulate_sir(5000, 0.0005, rate = 1, min_cases = 2500)
  expect_identical(again$removal_times, big$removal_times)
  # Small populations report nothing.
  set.seed(5)
  expect_identical(count_progress(simulate_sir(50, 0.05, rate = 1)), 0)
  # An outbreak that outgrows the memory limit stops, naming the
  # population.
  withr::local_options(contagium.max_chain_memory = 5e4)
  set.seed(5)
  expect_error(simulate_sir(5000, 0.0005, rate = 1),
               "`susceptibles` \\(5000\\) with `beta` 5e-04 gives an outbreak of more than 3,000 cases")
  withr::local_options(contagium.max_chain_memory = 8e9)
  fit <- fixture_fit(cbind(beta = c(0.01, 0.012), gamma = c(0.5, 0.6)),
                     removals = c(0, 1, 2), susceptibles = 20)
  expect_gte(count_progress(simulate(fit, nsim = 7, seed = 1)), 7)
})
