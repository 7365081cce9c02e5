# sir_mcmc() with shape_sampler = "arms" and its seed argument.

arms_fit <- function(period, ...) {
  sir_mcmc(engine = "ordered", abakaliki$removal_day, 119, period = period,
           shape_sampler = "arms", iterations = 600, burn_in = 100, thin = 2,
           chains = 1, ...)
}

test_that("shape_sampler picks the ARMS twins and their shape limits", {
  for (period in c("gamma", "weibull")) {
    fit <- arms_fit(period, seed = 1, init = list(infectious_shape = 150))
    expect_s3_class(fit, "contagium_fit")
    expect_identical(fit$sampler, paste0(period, "MH_SIRars"))
    expect_identical(colnames(fit$chains), c("beta", "theta", "shape"))
    shape <- as.matrix(fit$chains)[, "shape"]
    expect_true(all(shape > 0 & shape <= 10), label = period)
    expect_output(print(fit), paste0(period, "MH_SIRars"))
    # The slice sampler refuses that start.
    expect_error(sir_mcmc(engine = "ordered", abakaliki$removal_day, 119, period = period,
                          iterations = 10, burn_in = 1,
                          init = list(infectious_shape = 150), chains = 1),
                 "`init\\$infectious_shape` must lie in \\[0.01, 100\\]")
  }
  slice <- sir_mcmc(engine = "ordered", abakaliki$removal_day, 119, period = "gamma",
                    shape_sampler = "slice", iterations = 10, burn_in = 1,
                    chains = 1)
  expect_identical(slice$sampler, "gammaMH_SIR")
})

test_that("the same seed gives the same fit, and seed = NULL seeds nothing", {
  for (period in c("gamma", "weibull")) {
    first <- arms_fit(period, seed = 42)
    second <- arms_fit(period, seed = 42)
    expect_identical(first$native, second$native)
    other <- arms_fit(period, seed = 43)
    expect_false(identical(first$native$infShapeSIR,
                           other$native$infShapeSIR))
    # seed = s is set.seed(s) and arms_seed(s) before the run.
    set.seed(42)
    arms_seed(42)
    by_hand <- arms_fit(period)
    expect_identical(by_hand$native, first$native)
  }
  # The slice samplers follow the seed too.
  first <- sir_mcmc(engine = "ordered", abakaliki$removal_day, 119, iterations = 300,
                    burn_in = 100, seed = 7, chains = 1)
  set.seed(7)
  second <- sir_mcmc(engine = "ordered", abakaliki$removal_day, 119, iterations = 300,
                     burn_in = 100, chains = 1)
  expect_identical(first$native, second$native)
})

test_that("fresh R sessions reproduce a run", {
  # Each session fits once from the ARMS generator's start state at load
  # (R's seed only) and once with `seed`. Under R CMD check the library
  # path of the installed package is handed on, and R_TESTS is cleared so
  # that the child does not look for check's startup file.
  code <- c(
    sprintf(".libPaths(c(%s, .libPaths()))",
            paste(deparse(.libPaths()), collapse = "")),
    "library(contagium)",
    "r <- abakaliki$removal_day",
    "set.seed(3)",
    "a <- sir_mcmc(engine = 'ordered', r, 119, period = 'gamma', shape_sampler = 'arms',",
    "              iterations = 300, burn_in = 100, chains = 1)",
    "b <- sir_mcmc(engine = 'ordered', r, 119, period = 'weibull', shape_sampler = 'arms',",
    "              iterations = 300, burn_in = 100, seed = 9, chains = 1)",
    "saveRDS(list(a$native, b$native), commandArgs(TRUE)[1])"
  )
  script <- tempfile(fileext = ".R")
  writeLines(code, script)
  rscript <- file.path(R.home("bin"), "Rscript")
  run_session <- function() {
    out <- tempfile(fileext = ".rds")
    status <- system2(rscript, c("--vanilla", shQuote(script), shQuote(out)),
                      env = "R_TESTS=", stdout = FALSE, stderr = FALSE)
    expect_identical(status, 0L)
    readRDS(out)
  }
  one <- run_session()
  two <- run_session()
  expect_identical(one, two)
  # The seeded run does not depend on what the session did before.
  here <- sir_mcmc(engine = "ordered", abakaliki$removal_day, 119, period = "weibull",
                   shape_sampler = "arms", iterations = 300, burn_in = 100,
                   seed = 9, chains = 1)
  expect_identical(two[[2]], here$native)
})

test_that("complete histories: ARMS recovers beta, theta and the shape", {
  cases <- data.frame(period = c("gamma", "weibull"), seed = c(21, 22),
                      theta = c(2, 0.25))
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    set.seed(case$seed)
    epi <- simulate_sir(300, beta = 0.006, period = case$period,
                        rate = case$theta, shape = 2, min_cases = 150)
    args <- native_args(case$period, epi$removal_times - epi$removal_times[1],
                        300L, epi$infection_times - epi$removal_times[1],
                        missing = 0L)
    set.seed(1)
    arms_seed(1)
    out <- run_nonmarkov(case$period, args, 3000, burn_in = 1001,
                         sample_size = 2000, shape_sampler = "arms")
    for (chain in list(list(out$infRateSIR, 0.006),
                       list(out$infScaleSIR, case$theta),
                       list(out$infShapeSIR, 2))) {
      q <- stats::quantile(chain[[1]], c(0.025, 0.975), names = FALSE)
      expect_true(q[1] <= chain[[2]] && chain[[2]] <= q[2],
                  label = case$period)
    }
  }
})

test_that("bad shape_sampler, seed and ARMS priors are refused by name", {
  r <- abakaliki$removal_day
  run <- function(...) sir_mcmc(engine = "ordered", r, 119, iterations = 10, burn_in = 1,
                                chains = 1, ...)
  expect_error(run(period = "gamma", shape_sampler = "metropolis"),
               "`shape_sampler` must be one of \"slice\", \"arms\"")
  expect_error(run(period = "gamma", shape_sampler = NA),
               "`shape_sampler` must be one of")
  expect_error(run(shape_sampler = "arms"),
               "`shape_sampler` 'arms' applies to gamma and Weibull periods")
  for (seed in list("1", 1.5, NA, c(1, 2), Inf, 2^40)) {
    expect_error(run(seed = seed), "`seed` must be a single whole number")
  }
  # ARMS shapes reach down to 2^-52: a_0 must be at least 1, where the
  # slice sampler's 0.01 allows 0.995.
  expect_error(run(period = "gamma", shape_sampler = "arms",
                   priors = list(theta = c(0.995, 1))),
               "`priors\\$theta` must have a first element .* at least 1")
  expect_s3_class(run(period = "gamma", priors = list(theta = c(0.995, 1))),
                  "contagium_fit")
  expect_s3_class(run(period = "gamma", shape_sampler = "arms",
                      priors = list(theta = c(0.995, 1)),
                      update_infection_times = FALSE), "contagium_fit")
  expect_error(run(period = "weibull", shape_sampler = "arms",
                   init = list(infectious_shape = 0)),
               "`init\\$infectious_shape` must be a single positive number")
  # A refused call leaves R's generator alone, even with a seed.
  set.seed(5)
  state <- .Random.seed
  expect_error(run(period = "gamma", shape_sampler = "arms", seed = 1,
                   init = list(infectious_shape = -1)))
  expect_identical(.Random.seed, state)
})

test_that("gamma ARMS: cases tied with the first removal need no later one", {
  # All removals equal: the slice samplers cannot bound those cases, the
  # gamma ARMS twin bounds them by their neighbours.
  expect_error(sir_mcmc(engine = "ordered", c(3, 3, 3), 10, period = "gamma", iterations = 10,
                        burn_in = 1), "`removals` must not all be equal")
  expect_error(sir_mcmc(engine = "ordered", c(3, 3, 3), 10, period = "weibull",
                        shape_sampler = "arms", iterations = 10,
                        burn_in = 1), "`removals` must not all be equal")
  expect_warning(
    fit <- sir_mcmc(engine = "ordered", c(3, 3, 3), 10, period = "gamma",
                    shape_sampler = "arms", iterations = 200, burn_in = 50,
                    seed = 2, chains = 1),
    "all 3 removals are at one time")
  expect_false(is.unsorted(fit$infection_times))
  expect_true(all(fit$infection_times <= 3))
})
