# Several chains per fit: streams, random starts, backends, diagnostics.

r <- abakaliki$removal_day

test_that("the same seed gives the same chains on any future backend", {
  skip_if_not_installed("future")
  fits <- function() {
    list(exponential = ordered_sir_mcmc(r, 119, iterations = 600, burn_in = 100,
                                seed = 11),
         arms = ordered_sir_mcmc(r, 119, period = "gamma", shape_sampler = "arms",
                         iterations = 400, burn_in = 100, chains = 3,
                         seed = 12),
         seir = ordered_seir_mcmc(r, 119, latent = latent_fixed(10),
                          iterations = 400, burn_in = 100, chains = 2,
                          seed = 13),
         labelled_sir = sir_mcmc(r, 119, period = "gamma", iterations = 300,
                                 burn_in = 50, chains = 3, seed = 14,
                                 keep_times = TRUE),
         labelled_seir = seir_mcmc(r, 119, iterations = 300, burn_in = 50,
                                   chains = 2, seed = 15, keep_times = TRUE))
  }
  old_plan <- future::plan(future::sequential)
  on.exit(future::plan(old_plan), add = TRUE)
  sequential <- fits()
  future::plan(future::multisession, workers = 2)
  parallel <- fits()
  future::plan(future::sequential)
  for (name in names(sequential)) {
    expect_identical(parallel[[name]]$chains, sequential[[name]]$chains,
                     label = name)
    expect_identical(parallel[[name]]$log_likelihood,
                     sequential[[name]]$log_likelihood, label = name)
    expect_identical(parallel[[name]]$infection_draws,
                     sequential[[name]]$infection_draws, label = name)
  }
  # Labelled chains start from their own random histories, and their kept
  # times are stacked chain after chain.
  labelled <- sequential$labelled_sir
  expect_identical(dim(labelled$infection_draws), c(3L * 250L, 30L))
  starts <- vapply(labelled$chains, function(d) as.matrix(d)[1, "shape"], 1)
  expect_false(any(duplicated(starts)))
  expect_identical(dim(sequential$labelled_seir$latency_draws),
                   c(2L * 250L, 30L))
  expect_s3_class(sequential$exponential$chains, "mcmc.list")
  expect_length(sequential$exponential$chains, 4L)
  expect_identical(dim(sequential$arms$log_likelihood), c(30L, 3L))
  # Each chain is its own stream: no two chains share their draws.
  draws <- lapply(sequential$arms$chains, as.matrix)
  expect_false(any(duplicated(vapply(draws, function(d) d[1, "beta"], 1))))
})

test_that("seeds fix the chains and leave the session's generator alone", {
  RNGkind("Mersenne-Twister")
  set.seed(1)
  before <- .Random.seed
  a <- ordered_sir_mcmc(r, 119, iterations = 300, burn_in = 50, chains = 2, seed = 4)
  expect_identical(.Random.seed, before)
  expect_identical(RNGkind()[1], "Mersenne-Twister")
  b <- ordered_sir_mcmc(r, 119, iterations = 300, burn_in = 50, chains = 2, seed = 4)
  expect_identical(a$chains, b$chains)
  c <- ordered_sir_mcmc(r, 119, iterations = 300, burn_in = 50, chains = 2, seed = 5)
  expect_false(identical(a$chains, c$chains))
  # Without a seed the streams come from the session's generator.
  set.seed(8)
  d <- ordered_sir_mcmc(r, 119, iterations = 300, burn_in = 50, chains = 2)
  set.seed(8)
  e <- ordered_sir_mcmc(r, 119, iterations = 300, burn_in = 50, chains = 2)
  expect_identical(d$chains, e$chains)
  # One chain is the single run of old: set.seed(seed) and arms_seed(seed).
  one <- ordered_sir_mcmc(r, 119, period = "weibull", shape_sampler = "arms",
                  iterations = 300, burn_in = 50, chains = 1, seed = 6)
  set.seed(6)
  arms_seed(6)
  same <- ordered_sir_mcmc(r, 119, period = "weibull", shape_sampler = "arms",
                   iterations = 300, burn_in = 50, chains = 1)
  expect_identical(one$chains, same$chains)
  expect_s3_class(one$chains, "mcmc")
})

test_that("random SIR starts are possible histories, spread apart", {
  set.seed(3)
  cases <- list(
    list(removals = r - r[1], bounds = c(0, (r - r[1])[-30])),
    # Ties, a long gap and tight user bounds.
    list(removals = c(0, 0, 1, 1, 2, 9, 9.5, 30, 31),
         bounds = c(0, 0, 0, 0.5, 1, 2, 9, 9.5, 30.5))
  )
  for (case in cases) {
    x <- case$removals
    n <- length(x)
    span <- max(diff(range(x)), 1)
    periods <- replicate(50, {
      times <- contagium:::dispersed_sir_times(x, case$bounds, longest = span)
      expect_false(is.unsorted(times, strictly = TRUE))
      expect_true(all(times <= x) && all(times[-1] <= case$bounds[-1]))
      expect_true(is_feasible_sir(times, x))
      expect_true(min(times) >= min(case$bounds[1], 0) - span)
      mean(x - times)
    })
    expect_gt(max(periods) / min(periods), 5)
  }
})

test_that("random SEIR starts pass the samplers' own checks", {
  # The native samplers refuse a start outside their bounds on entry, so
  # each run below checks every chain's start.
  tied <- c(3, 3, 4, 4, 9, 9.5, 10, 10, 11, 30, 31, 31.5, 33)
  runs <- list(
    list(latent = latent_exponential(), period = "exponential",
         infectious_period = c(0, Inf)),
    list(latent = latent_exponential(), period = "exponential",
         infectious_period = c(0.5, 25), min_latent_period = 0.2),
    list(latent = latent_exponential(mean = 1), period = "exponential",
         infectious_period = c(0, Inf)),
    list(latent = latent_fixed(1), period = "exponential",
         infectious_period = c(0.5, Inf)),
    list(latent = latent_fixed(1), period = "gamma",
         infectious_period = c(0, Inf)),
    list(latent = latent_fixed(1), period = "weibull",
         infectious_period = c(0, Inf))
  )
  for (run in runs) {
    fit <- do.call(ordered_seir_mcmc, c(list(tied, 40, iterations = 40,
                                     burn_in = 10, thin = 1, chains = 4,
                                     seed = 2), run))
    expect_length(fit$chains, 4L)
    firsts <- vapply(fit$chains, function(chain) chain[1, "beta"], 1)
    expect_false(any(duplicated(firsts)))
  }
})

test_that("a short run warns, naming the parameters that have not converged", {
  withr::local_options(contagium.check_convergence = TRUE)
  expect_warning(ordered_sir_mcmc(r, 119, iterations = 300, burn_in = 10, seed = 1),
                 "R-hat above 1.01 for beta, gamma.*Run more `iterations`")
  expect_warning(ordered_seir_mcmc(r, 119, latent = latent_fixed(10),
                           iterations = 300, burn_in = 10, seed = 1),
                 paste("(R-hat above 1.01|bulk effective sample size below",
                       "400) for beta"))
  # With the times held fixed the rates are independent Gibbs draws: the
  # chains mix at once and nothing is said.
  start <- r - 5
  start[-1] <- pmin(start[-1], r[-30] - 0.1)
  start <- cummax(start + seq_along(start) * 1e-6)
  expect_no_warning(ordered_sir_mcmc(r, 119, iterations = 2000, burn_in = 10,
                             thin = 1, update_infection_times = FALSE,
                             init = list(infection_times = start), seed = 1))
})

test_that("an error in one chain stops the chains still running in workers", {
  skip_if_not_installed("future")
  old_plan <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old_plan), add = TRUE)
  beats <- tempfile()
  count_beats <- function() {
    if (file.exists(beats)) length(readLines(beats)) else 0L
  }
  runner <- function(chain, dispersed, progress) {
    if (chain == 1L) {
      # Fail once the other chain is running (workers can be slow to
      # start), so that the run has a running chain to stop.
      waited <- 0
      while (!file.exists(beats) && waited < 10) {
        Sys.sleep(0.1)
        waited <- waited + 0.1
      }
      stop("chain 1 failed")
    }
    # A long chain in the other worker, leaving a trace while it runs.
    repeat {
      cat("beat\n", file = beats, append = TRUE)
      Sys.sleep(0.05)
    }
  }
  started <- Sys.time()
  expect_error(contagium:::run_chains(runner, 2L, 1L, 1L), "chain 1 failed")
  expect_lt(as.double(Sys.time() - started, units = "secs"), 20)
  Sys.sleep(0.5)
  stopped_at <- count_beats()
  Sys.sleep(1)
  expect_identical(count_beats(), stopped_at)
  # The plan still works, with fresh workers.
  fit <- ordered_sir_mcmc(abakaliki$removal_day, 119, iterations = 200, burn_in = 10,
                  chains = 2, seed = 1)
  expect_length(fit$chains, 2L)
})

test_that("a chain that reaches its worker after the run was stopped does not start", {
  skip_if_not_installed("future")
  old_plan <- future::plan(future::multisession, workers = 2)
  on.exit(future::plan(old_plan), add = TRUE)
  running <- contagium:::running_chains()
  # While the run is being stopped, and once it is over.
  running$interrupt()
  expect_error(future::value(future::future(running$enter(1L))),
               "has been stopped")
  running$close()
  expect_error(future::value(future::future(running$enter(2L))),
               "has been stopped")
  # In the session itself (plan(sequential)) entering is a no-op.
  expect_silent(running$enter(3L))
})

test_that("progress is reported through progressr, iterations of all chains", {
  skip_if_not_installed("progressr")
  # progressr signals nothing outside interactive sessions unless asked to.
  withr::local_options(progressr.enable = TRUE)
  for (chains in c(1L, 3L)) {
    steps <- numeric(0)
    withCallingHandlers(
      ordered_sir_mcmc(abakaliki$removal_day, 119, iterations = 300, burn_in = 10,
               chains = chains, seed = 1),
      progression = function(condition) {
        if (identical(condition$type, "update")) {
          steps <<- c(steps, condition$amount)
        }
      })
    expect_identical(sum(steps), 300 * chains)
    expect_length(steps[steps > 0], chains)
  }
})

test_that("chains from random starts pool to the exact posterior", {
  # Two cases removed at 0 and 1.5 among three susceptibles: with gamma
  # priors the rates integrate out, leaving a two-dimensional integral
  # over the infection times i1 < i2 <= 0 (infection 2 before removal 1).
  susceptibles <- 3
  r2 <- 1.5
  prior_beta <- c(2, 4)
  prior_gamma <- c(2, 2)
  weight <- function(i1, i2, what) {
    pressure <- susceptibles * (i2 - i1) - 2 * (susceptibles - 1) * i2 +
      (susceptibles - 1) * r2
    periods <- -i1 + r2 - i2
    a_beta <- prior_beta[1] + 1
    b_beta <- prior_beta[2] + pressure
    a_gamma <- prior_gamma[1] + 2
    b_gamma <- prior_gamma[2] + periods
    w <- exp(lgamma(a_beta) - a_beta * log(b_beta) + lgamma(a_gamma) -
               a_gamma * log(b_gamma))
    switch(what, one = w, beta = w * a_beta / b_beta,
           gamma = w * a_gamma / b_gamma)
  }
  integral <- function(what) {
    stats::integrate(function(i2) vapply(i2, function(upper) {
      stats::integrate(function(i1) weight(i1, upper, what), -Inf,
                       upper)$value
    }, 1), -Inf, 0)$value
  }
  exact <- c(beta = integral("beta"), gamma = integral("gamma")) /
    integral("one")
  fit <- ordered_sir_mcmc(c(0, r2), susceptibles, iterations = 20000, burn_in = 500,
                  thin = 1, seed = 21,
                  priors = list(infection_rate = prior_beta,
                                removal_rate = prior_gamma))
  statistics <- summary(fit)[names(exact), ]
  error <- statistics[, "sd"] / sqrt(statistics[, "ess_bulk"])
  expect_true(all(abs(statistics[, "mean"] - exact) < 4 * error),
              label = paste(format(statistics[, "mean"]), "vs",
                            format(exact), collapse = "; "))
})

test_that("times that are not sampled stay the same in every chain", {
  # They are conditioned on, so a chain that started elsewhere would
  # target another posterior.
  runs <- list(
    function(chains) {
      ordered_sir_mcmc(r, 119, iterations = 200, burn_in = 10,
               update_infection_times = FALSE, chains = chains, seed = 1)
    },
    function(chains) {
      ordered_seir_mcmc(r, 119, latent = latent_exponential(mean = 5),
                update_first = FALSE, iterations = 200, burn_in = 10,
                chains = chains, seed = 1)
    }
  )
  for (run in runs) {
    one <- run(1L)
    several <- run(3L)
    first <- if (is.null(one$latency_times)) one$infection_times[1] else
      one$latency_times[1]
    again <- if (is.null(several$latency_times)) {
      several$infection_times[1]
    } else {
      several$latency_times[1]
    }
    expect_equal(again, first)
  }
  fixed <- runs[[1]](3L)
  expect_equal(fixed$infection_times, runs[[1]](1L)$infection_times)
})

test_that("sir_mcmc() and seir_mcmc() share their run-length defaults", {
  fits <- list(
    sir = function(...) ordered_sir_mcmc(r, 119, chains = 1, ...),
    seir = function(...) {
      ordered_seir_mcmc(r, 119, latent = latent_fixed(10), chains = 1, ...)
    }
  )
  for (name in names(fits)) {
    full <- fits[[name]]()
    expect_identical(full$run, list(iterations = 100000L, burn_in = 10000L,
                                    thin = 10L), label = name)
    expect_identical(coda::niter(full$chains), 9000L, label = name)
    short <- fits[[name]](iterations = 3000)
    expect_identical(short$run, list(iterations = 3000L, burn_in = 300L,
                                     thin = 10L), label = name)
  }
  # The labelled engines count sweeps, with defaults of their own.
  labelled <- list(sir = sir_mcmc(r, 119, chains = 1, iterations = 200),
                   seir = seir_mcmc(r, 119, chains = 1, iterations = 200))
  for (name in names(labelled)) {
    expect_identical(labelled[[name]]$run,
                     list(iterations = 200L, burn_in = 20L, thin = 1L),
                     label = name)
  }
  # Left to themselves: 11000 sweeps, 25000 for SEIR fits that estimate
  # the latent distribution.
  defaults <- list(
    list(latent = latent_fixed(10), iterations = 11000L),
    list(latent = latent_exponential(mean = 5), iterations = 11000L),
    list(latent = latent_exponential(), iterations = 25000L),
    list(latent = latent_gamma(), iterations = 25000L))
  for (case in defaults) {
    fit <- suppressWarnings(seir_mcmc(r, 119, latent = case$latent,
                                      chains = 1, keep_times = FALSE))
    expect_identical(fit$run, list(iterations = case$iterations,
                                   burn_in = 1000L, thin = 1L),
                     label = format(case$latent))
  }
})
