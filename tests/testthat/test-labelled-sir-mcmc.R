# sir_mcmc(engine = "labelled"): the fit it returns, continuing a run from
# its final state, its options and its errors; engine = "ordered" defaults.

# These tests are about single chains, as the engine runs each one.
sir_mcmc <- function(..., chains = 1) {
  contagium::sir_mcmc(..., chains = chains)
}

r <- abakaliki$removal_day

test_that("a labelled fit has the chains, times and methods of any fit", {
  for (period in c("exponential", "gamma", "weibull")) {
    set.seed(1)
    fit <- sir_mcmc(r, 119, period = period, iterations = 300, burn_in = 50,
                    thin = 2, keep_times = TRUE)
    expected <- if (period == "exponential") c("beta", "gamma") else
      c("beta", "theta", "shape")
    expect_s3_class(fit, "contagium_fit")
    expect_identical(colnames(fit$chains), expected)
    expect_identical(coda::niter(fit$chains), 125L)
    # Iterations 52, 54, ..., 300 are kept, and labelled so.
    expect_identical(coda::mcpar(fit$chains), c(52, 300, 2))
    expect_identical(dim(fit$infection_draws), c(125L, 30L))
    expect_equal(colMeans(fit$infection_draws), fit$infection_times)
    expect_true(all(fit$infection_draws < rep(r, each = 125)))
    # Every kept history is possible and scored by sir_loglik().
    for (k in c(1, 125)) {
      draw <- as.matrix(fit$chains)[k, ]
      value <- sir_loglik(fit$infection_draws[k, ], r, 119, draw[["beta"]],
                          draw[[2]], period = period,
                          shape = if (period == "exponential") 1 else
                            draw[["shape"]], labelled = TRUE)
      expect_equal(value, fit$log_likelihood[k], tolerance = 1e-9)
    }
    expect_gt(fit$acceptance_rate, 0.2)
    expect_lt(fit$acceptance_rate, 1)
    expect_output(print(fit), "labelled")
    expect_true("R0" %in% rownames(summary(fit)))
    expect_s3_class(coda::as.mcmc(fit), "mcmc")
  }
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_invisible(plot(fit))
})

test_that("kept times come back in the user's case order and days", {
  # Removals out of order, as dates: each column is the user's case, in
  # days since 1970-01-01, for SIR and SEIR fits, one chain and two.
  set.seed(21)
  shuffled <- sample(r)
  dates <- as.Date("2020-03-01") + shuffled
  days <- as.numeric(dates)
  for (chains in 1:2) {
    fit <- contagium::sir_mcmc(dates, 119, iterations = 60, burn_in = 10,
                               keep_times = TRUE, chains = chains, seed = 2)
    expect_identical(dim(fit$infection_draws), c(50L * chains, 30L))
    expect_true(all(fit$infection_draws < rep(days, each = 50 * chains)))
    expect_equal(as.numeric(colMeans(fit$infection_draws)),
                 as.numeric(fit$infection_times))
    draw <- as.matrix(fit$chains)[7, ]
    expect_equal(sir_loglik(fit$infection_draws[7, ], days, 119,
                            draw[["beta"]], draw[["gamma"]],
                            labelled = TRUE),
                 as.matrix(fit$log_likelihood)[7, 1], tolerance = 1e-9)
    seir <- seir_mcmc(dates, 119, iterations = 30, burn_in = 10,
                      keep_times = TRUE, chains = chains, seed = 2)
    expect_true(all(seir$infection_draws < seir$latency_draws))
    expect_true(all(seir$latency_draws < rep(days, each = 20 * chains)))
    expect_equal(as.numeric(colMeans(seir$latency_draws)),
                 as.numeric(seir$latency_times))
  }
})

test_that("a run continued from its final state is the same run", {
  set.seed(3)
  whole <- sir_mcmc(r, 119, period = "gamma", iterations = 400, burn_in = 0)
  set.seed(3)
  first <- sir_mcmc(r, 119, period = "gamma", iterations = 200, burn_in = 0)
  second <- sir_mcmc(r, 119, period = "gamma", iterations = 200, burn_in = 0,
                     init = first$final_state)
  expect_equal(rbind(as.matrix(first$chains), as.matrix(second$chains)),
               as.matrix(whole$chains), ignore_attr = TRUE, tolerance = 1e-12)
  expect_equal(second$final_state, whole$final_state, tolerance = 1e-12)
})

test_that("labelled runs follow set.seed() and seed, and start apart", {
  set.seed(5)
  a <- sir_mcmc(r, 119, iterations = 200, burn_in = 10)
  b <- sir_mcmc(r, 119, iterations = 200, burn_in = 10, seed = 5)
  expect_identical(a$native, b$native)
  # Two random starts differ; a user start is taken as given, in any order.
  c <- sir_mcmc(r, 119, iterations = 1, burn_in = 0, seed = 6,
                update_infection_times = FALSE)
  expect_false(isTRUE(all.equal(b$infection_times, c$infection_times)))
  start <- r - 10
  start[c(3, 9)] <- r[c(3, 9)] - c(40, 0.5)
  fixed <- sir_mcmc(r, 119, iterations = 5, burn_in = 0,
                    update_infection_times = FALSE,
                    init = list(infection_times = start))
  expect_equal(fixed$infection_times, start)
})

test_that("move_fraction moves that share of the cases per sweep", {
  fit <- sir_mcmc(r, 119, iterations = 100, burn_in = 0, move_fraction = 0.25,
                  seed = 1)
  expect_identical(fit$native$proposals, 100 * ceiling(0.25 * 30))
  fit <- sir_mcmc(r, 119, iterations = 100, burn_in = 0, seed = 1)
  expect_identical(fit$native$proposals, 100 * 30)
})

test_that("the labelled engine names the argument at fault", {
  late <- r - 5
  late[4] <- r[4] + 1
  lonely <- c(-1, 20)  # case 2 infected after case 1's removal at 0
  cases <- list(
    list("`shape_sampler` \"arms\" is available with engine = \"ordered\"",
         list(r, 119, period = "gamma", shape_sampler = "arms")),
    list("`infected_before` applies to engine = \"ordered\" only",
         list(r, 119, infected_before = r)),
    list("`priors\\$theta` applies to engine = \"ordered\" only",
         list(r, 119, priors = list(theta = 0))),
    list("`priors\\$removal_rate` must be a pair",
         list(r, 119, priors = list(removal_rate = 1))),
    list("`priors` has unknown element 'removal_rate'",
         list(r, 119, period = "gamma",
              priors = list(removal_rate = c(1, 1)))),
    list("`engine` must be one of", list(r, 119, engine = "fast")),
    list("`keep_times` must be TRUE or FALSE", list(r, 119, keep_times = NA)),
    list("`move_fraction` must be a single number in \\(0, 1\\]",
         list(r, 119, move_fraction = 0)),
    list("`thin` \\(20\\) must not exceed",
         list(r, 119, iterations = 20, burn_in = 10, thin = 20)),
    list("`init\\$infection_times` puts infection 4 at or after its own",
         list(r, 119, init = list(infection_times = late))),
    list("`init\\$infection_times` must hold one time per removal",
         list(r, 119, init = list(infection_times = r[-1]))),
    list("`init\\$infection_times` is not a possible history",
         list(c(0, 21), 5, init = list(infection_times = lonely))),
    list("`init\\$infectious_shape` must lie in \\[0.01, 100\\]",
         list(r, 119, period = "weibull",
              init = list(infectious_shape = 200))),
    list("`init\\$removal_rate` must be a single positive number",
         list(r, 119, init = list(removal_rate = 0))),
    list("`susceptibles` \\(20\\) is fewer than the 29",
         list(r, 20)),
    list("`keep_times` applies to engine = \"labelled\" only",
         list(r, 119, engine = "ordered", keep_times = TRUE)),
    list("`move_fraction` applies to engine = \"labelled\" only",
         list(r, 119, engine = "ordered", move_fraction = 0.5))
  )
  for (case in cases) {
    args <- case[[2]]
    if (is.null(args$iterations)) args <- c(args, iterations = 10, burn_in = 0)
    expect_error(do.call(sir_mcmc, args), case[[1]], label = case[[1]])
  }
})

test_that("engine = \"ordered\" with NULL run lengths is today's default run", {
  a <- sir_mcmc(r, 119, engine = "ordered", seed = 1)
  b <- sir_mcmc(r, 119, engine = "ordered", iterations = 100000,
                burn_in = 10000, thin = 10, seed = 1)
  expect_identical(a$native, b$native)
  expect_identical(coda::niter(a$chains), 9000L)
})

test_that("a long labelled run can be stopped and R carries on", {
  # An elapsed-time limit is raised where the engine checks for a user
  # interrupt: the run must end with an R error, its objects unwound.
  run <- function() {
    setTimeLimit(elapsed = 0.5, transient = TRUE)
    on.exit(setTimeLimit())
    sir_mcmc(r, 119, iterations = 1e9, burn_in = 0, thin = 1e6)
  }
  expect_error(suppressWarnings(run()), "elapsed time limit")
  fit <- sir_mcmc(r, 119, iterations = 50, burn_in = 0, seed = 1)
  expect_s3_class(fit, "contagium_fit")
})
