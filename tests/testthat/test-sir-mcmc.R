abakaliki_fit <- function(...) {
  sir_mcmc(engine = "ordered", abakaliki$removal_day, susceptibles = 119, chains = 1, ...)
}

test_that("sir_mcmc() returns a contagium_fit with its methods", {
  set.seed(7)
  fit <- abakaliki_fit(iterations = 2000, burn_in = 500, thin = 3)
  expect_s3_class(fit, "contagium_fit")
  expect_s3_class(fit$chains, "mcmc")
  expect_equal(colnames(fit$chains), c("beta", "gamma"))
  expect_equal(coda::niter(fit$chains), length(seq(501, 2000, by = 3)))
  expect_equal(coda::mcpar(fit$chains), c(501, 1998, 3))
  expect_identical(as.mcmc(fit), fit$chains)
  expect_length(fit$infection_times, 30)
  expect_true(all(fit$infection_times < abakaliki$removal_day))
  expect_equal(fit$acceptance_rate, fit$accepted / 2000)
  expect_output(print(fit), "30 cases, 119 susceptibles")

  s <- summary(fit)
  expect_equal(rownames(s), c("beta", "gamma", "R0", "mean_period"))
  expect_equal(names(s),
               c("variable", "mean", "sd", "q2.5", "q50", "q97.5", "rhat",
                 "ess_bulk", "ess_tail"))
  draws <- as.matrix(fit$chains)
  expect_equal(s["R0", "mean"],
               mean(draws[, "beta"] * 119 / draws[, "gamma"]))
  expect_output(print(s), "R0")

  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_invisible(plot(fit))
  expect_invisible(plot(fit, which = "times"))
})

test_that("mean infection times are means over the kept draws", {
  # With the times held fixed, their mean must be the start itself.
  start <- abakaliki$removal_day - c(5, 4 + 0.5 * (1:29))
  start[-1] <- pmin(start[-1], abakaliki$removal_day[-30] - 0.1)
  start <- cummax(start + seq_along(start) * 1e-6)
  set.seed(3)
  fit <- abakaliki_fit(iterations = 1000, burn_in = 100, thin = 7,
                       init = list(infection_times = start),
                       update_infection_times = FALSE)
  expect_equal(fit$infection_times, start)
  expect_identical(fit$accepted, 0L)
  expect_true(is.na(fit$acceptance_rate))
})

test_that("results do not depend on where the clock starts", {
  set.seed(9)
  a <- abakaliki_fit(iterations = 1000, burn_in = 100)
  set.seed(9)
  b <- sir_mcmc(engine = "ordered", abakaliki$removal_day + 100, 119, iterations = 1000,
                burn_in = 100, chains = 1)
  expect_equal(as.matrix(a$chains), as.matrix(b$chains))
  expect_equal(a$infection_times + 100, b$infection_times)
})

test_that("sir_mcmc() follows set.seed", {
  set.seed(5)
  a <- abakaliki_fit(iterations = 500, burn_in = 100)
  set.seed(5)
  b <- abakaliki_fit(iterations = 500, burn_in = 100)
  expect_identical(a$chains, b$chains)
})

test_that("sir_mcmc() recovers beta and gamma of a simulated outbreak", {
  truth <- c(beta = 0.0025, gamma = 0.5)
  set.seed(1)
  epi <- simulate_sir(400, beta = truth[["beta"]], rate = truth[["gamma"]],
                      min_cases = 200)
  expect_gt(length(epi$removal_times), 200)
  # Started from the true history (with its order of infections), a correct
  # sampler stays in the posterior, which covers the truth.
  fit <- sir_mcmc(engine = "ordered", epi$removal_times, epi$susceptibles, iterations = 30000,
                  burn_in = 5000, thin = 5,
                  init = list(infection_times = sort(epi$infection_times)),
                  chains = 1)
  interval <- summary(fit)[c("beta", "gamma"), c("q2.5", "q97.5")]
  expect_true(all(interval[, 1] < truth & truth < interval[, 2]))
})

test_that("sir_mcmc() names the argument at fault", {
  r <- abakaliki$removal_day
  cases <- list(
    list("`removals` is character.*as.numeric\\(x\\)", list(as.character(r), 119)),
    list("`removals` is a data frame without a column \"removal\"",
         list(data.frame(day = r), 119)),
    list("`infected_before` must be Date times like the removals",
         list(as.Date("2000-01-01") + r, 119, infected_before = r)),
    list("`chains` must be at least 1", list(r, 119, chains = 0)),
    list("`seed` must be a single whole number", list(r, 119, seed = "a")),
    list("`removals` has 1 missing value.*drop", list(c(r, NA), 119)),
    list("`removals` holds a single removal time.*at least 2", list(3, 119)),
    list("`susceptibles` must be a single whole number", list(r, 119.5)),
    list("`susceptibles` must be a single whole number", list(r, c(1, 2))),
    list("`susceptibles` \\(20\\) is fewer than the 29", list(r, 20)),
    list("`iterations` must be at least 1", list(r, 119, iterations = 0)),
    list("`burn_in` \\(100\\) must be smaller", list(r, 119, iterations = 100,
                                                   burn_in = 100)),
    list("`thin` must be at least 1", list(r, 119, thin = 0)),
    list("`period`", list(r, 119, period = "lognormal")),
    list("`priors\\$infection_rate` must be a pair",
         list(r, 119, priors = list(infection_rate = 1))),
    list("`priors\\$removal_rate` must be a pair",
         list(r, 119, priors = list(removal_rate = c(-1, 1)))),
    list("`priors` has unknown element 'beta'",
         list(r, 119, priors = list(beta = c(1, 1)))),
    list("`priors` must be a named list", list(r, 119, priors = c(1, 1))),
    list("`init\\$infection_times` must hold one time per removal",
         list(r, 119, init = list(infection_times = r[-1] - 1))),
    list("`init\\$infection_times` must be in ascending order",
         list(r, 119, init = list(infection_times = rev(r) - 100))),
    list("`init\\$infection_times` puts infection 1 after its removal",
         list(r, 119, init = list(infection_times = r + 1))),
    list("`init\\$removal_rate` must be a single positive number",
         list(r, 119, init = list(removal_rate = -1))),
    list("`infected_before` must hold one bound",
         list(r, 119, infected_before = r[-1])),
    list("`update_infection_times` must be TRUE or FALSE",
         list(r, 119, update_infection_times = NA)),
    list("`verbose` must be TRUE or FALSE", list(r, 119, verbose = "yes"))
  )
  for (case in cases) {
    expect_error(do.call(sir_mcmc, c(case[[2]], engine = "ordered")), case[[1]],
                 label = case[[1]])
  }
  # Infections after their bounds, or finding nobody infectious.
  late <- c(-5, seq(1, 29) + 0.5)
  expect_error(sir_mcmc(engine = "ordered", 0:29 * 2, 119, init = list(infection_times = late),
                        infected_before = c(0, 0:28 * 2), chains = 1),
               "after its bound in `infected_before`")
  expect_error(sir_mcmc(engine = "ordered", c(0, 10), 5, init = list(infection_times = c(-1, 5)),
                        infected_before = c(0, 10), chains = 1),
               "not a possible history")
})

test_that("the abakaliki data are the 30 removal days", {
  expect_equal(nrow(abakaliki), 30)
  expect_equal(abakaliki$removal_day[c(1, 2, 30)], c(0, 13, 76))
  expect_false(is.unsorted(abakaliki$removal_day))
})
