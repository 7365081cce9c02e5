latents <- list(
  list(latent = latent_exponential(), sampler = "expMH_SEIR",
       columns = c("beta", "delta", "gamma"), times = FALSE,
       label = "exponential, rate estimated"),
  list(latent = latent_fixed(10), sampler = "expMH_fSEIR",
       columns = c("beta", "gamma"), times = TRUE,
       label = "fixed length 10"),
  list(latent = latent_exponential(mean = 10), sampler = "expMH_vSEIR",
       columns = c("beta", "gamma"), times = TRUE,
       label = "exponential with known mean 10")
)

test_that("seir_mcmc runs each latent model on Abakaliki from the default start", {
  for (case in latents) {
    set.seed(1)
    fit <- ordered_seir_mcmc(abakaliki$removal_day, 119, latent = case$latent,
                     iterations = 400, burn_in = 100, thin = 3, chains = 1)
    expect_s3_class(fit, "contagium_fit")
    expect_identical(fit$sampler, case$sampler)
    expect_identical(fit$model, "SEIR")
    expect_identical(colnames(fit$chains), case$columns)
    expect_identical(coda::niter(fit$chains), 100L)
    expect_identical(is.null(fit$latency_times), !case$times)
    expect_output(print(fit), paste("Latent periods:", case$label),
                  fixed = TRUE)
    stats <- summary(fit)
    draws <- as.matrix(fit$chains)
    expect_equal(stats["R0", "mean"],
                 mean(draws[, "beta"] * 119 / draws[, "gamma"]))
    if (case$times) {
      # Mean times over the kept draws, in the data's own time units.
      expect_true(all(fit$latency_times <= abakaliki$removal_day))
      expect_true(all(fit$infection_times < fit$latency_times))
      pdf(NULL)
      expect_invisible(plot(fit))
      dev.off()
    }
  }
})

test_that("seir_mcmc follows set.seed and shifts times back", {
  set.seed(4)
  a <- ordered_seir_mcmc(abakaliki$removal_day, 119, latent = latent_fixed(10),
                 iterations = 300, burn_in = 50, chains = 1, thin = 1)
  set.seed(4)
  b <- ordered_seir_mcmc(abakaliki$removal_day + 100, 119,
                 latent = latent_fixed(10), iterations = 300, burn_in = 50,
                 chains = 1, thin = 1)
  expect_identical(as.matrix(a$chains), as.matrix(b$chains))
  expect_equal(b$latency_times, a$latency_times + 100)
  expect_equal(b$infection_times, a$latency_times + 90)
})

test_that("the default start fits awkward removal times and limits", {
  # Ties (at the first removal too, where the first case is not drawn
  # directly), a long gap, bounded periods; the native samplers check the
  # start on entry.
  tied <- c(3, 3, 3, 4, 4, 9, 9.5, 10, 10, 11, 30, 31, 31.5, 33)
  runs <- list(
    list(latent = latent_exponential(), infectious_period = c(0, Inf)),
    list(latent = latent_exponential(), infectious_period = c(0.5, 25),
         min_latent_period = 0.5),
    list(latent = latent_fixed(2), infectious_period = c(0.2, Inf)),
    list(latent = latent_fixed(2), update_first = FALSE, removals = tied),
    list(latent = latent_exponential(mean = 3),
         infectious_period = c(0.5, 25), min_latent_period = 1),
    list(latent = latent_exponential(mean = 3), update_first = FALSE,
         removals = tied)
  )
  for (run in runs) {
    if (is.null(run$removals)) run$removals <- tied[-(1:2)]
    set.seed(2)
    fit <- do.call(ordered_seir_mcmc, c(list(susceptibles = 20, iterations = 200,
                                     burn_in = 10), run))
    expect_true(all(is.finite(fit$log_likelihood)))
  }
})

test_that("a history the first case's direct draw makes impossible stops the run", {
  # Cases tied with the first removal are proposed from earliest_infection;
  # a later case can follow them and be infected before case 2, which the
  # direct draw of case 1's times does not look at. No proposal can then
  # be feasible: the bounded redraw ends in an error, not a hang.
  tied <- c(3, 3, 3, 4, 4, 9, 9.5, 10, 10, 11, 30, 31, 31.5, 33)
  set.seed(5)
  expect_error(expect_warning(
    ordered_seir_mcmc(tied, 20, latent = latent_fixed(2),
              infectious_period = c(0.2, Inf), iterations = 200,
              burn_in = 10, chains = 1, thin = 1),
    "3 cases are removed at the first removal time.*update_first = FALSE"),
               paste("expMH_fSEIR: no feasible proposal for the latency time",
                     "of individual 13 \\(removal time 30\\) in 1000000",
                     "attempts within \\[[-0-9.]+, [-0-9.]+\\]: the current",
                     "history is infeasible, the infection of individual 3",
                     "at [-0-9.]+ finds no infective"))
})

test_that("seir_mcmc keeps the first case fixed when asked with a known mean", {
  removals <- c(0, 1.5, 3, 4.5, 6, 7.5)
  lat <- c(-2.5, 0.5, 2, 3.5, 5, 6.5)
  set.seed(3)
  fit <- ordered_seir_mcmc(removals, 10, latent = latent_exponential(mean = 1),
                   iterations = 200, burn_in = 20, update_first = FALSE,
                   init = list(latency_times = lat), chains = 1, thin = 1)
  expect_equal(fit$latency_times[1], -2.5)
  expect_equal(fit$infection_times[1], -3.5)
  expect_false(isTRUE(all.equal(fit$latency_times[-1], lat[-1])))
})

test_that("a user's starting history is checked with a clear message", {
  removals <- c(0, 1.5, 3, 4.5, 6, 7.5)
  lat <- c(-2.5, 0.5, 2, 3.5, 5, 6.5)
  fit <- function(...) ordered_seir_mcmc(removals, 10, iterations = 20, burn_in = 5,
                                 chains = 1, thin = 1, ...)
  cases <- list(
    list(quote(fit(latent = latent_fixed(1),
                   init = list(latency_times = replace(lat, 6, 7.4)))),
         "`init\\$latency_times` is not a possible history"),
    list(quote(fit(init = list(latency_times = lat,
                               infection_times = lat - 1))), NA),
    list(quote(fit(init = list(latency_times = lat))),
         "`init\\$infection_times` must be given"),
    list(quote(fit(init = list(latency_times = lat,
                               infection_times = replace(lat - 1, 3, -1)))),
         "`init` gives .*: the infection times are not ascending"),
    list(quote(fit(latent = latent_fixed(1),
                   init = list(latency_times = lat, infection_times = lat))),
         "`init` has unknown element 'infection_times'"),
    list(quote(fit(latent = latent_fixed(1),
                   init = list(latency_times = lat[-1]))),
         "one time per removal time \\(6\\), not 5"),
    list(quote(fit(latent = latent_fixed(1),
                   init = list(latency_times = replace(lat, 3, 4)))),
         "case 3 becomes infectious after its removal"),
    list(quote(fit(latent = latent_fixed(1),
                   init = list(latency_times = replace(lat, 4, 1.9)))),
         "the ends of latency are not ascending"),
    list(quote(fit(latent = latent_fixed(1), infectious_period = c(1.2, Inf),
                   init = list(latency_times = lat))),
         "infectious period of case 2 is shorter than 1.2"),
    list(quote(fit(latent = latent_exponential(mean = 1),
                   infectious_period = c(0, 0.8),
                   init = list(latency_times = lat))),
         "infectious period of case 2 is longer than 0.8"),
    list(quote(fit(latent = latent_fixed(3.5), init = list(latency_times = lat))),
         "case 2 becomes infectious too soon after case 1"),
    list(quote(fit(min_latent_period = 1.5,
                   init = list(latency_times = lat,
                               infection_times = lat - 1))),
         "case 2 is infected before case 1 becomes infectious|latent period of case 2"),
    list(quote(fit(latent = latent_fixed(1), update_first = FALSE,
                   earliest_infection = -3,
                   init = list(latency_times = lat))),
         "`earliest_infection` is later than the starting infection time of case 1")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]])
})

test_that("seir_mcmc rejects bad arguments by name", {
  r <- c(0, 1.5, 3, 4.5, 6, 7.5)
  cases <- list(
    list(quote(ordered_seir_mcmc(c(0, 1), 10)), "`removals` must hold at least 3"),
    list(quote(ordered_seir_mcmc(c(2, 2, 2), 10)), "`removals` must not all be equal"),
    list(quote(ordered_seir_mcmc(list(3, 1, 2), 10)),
         "`removals` is a list.*unlist"),
    list(quote(ordered_seir_mcmc(r, 10, chains = 1.5)),
         "`chains` must be a single whole number"),
    list(quote(ordered_seir_mcmc(r, 3)), "`susceptibles` \\(3\\) is fewer"),
    list(quote(ordered_seir_mcmc(r, 10, latent = "gamma")),
         "`latent` must be latent_exponential()"),
    list(quote(ordered_seir_mcmc(r, 10, latent = latent_fixed(-1))), "`length`"),
    list(quote(ordered_seir_mcmc(r, 10, update_first = FALSE)),
         "`update_first` must be TRUE when the latent rate is estimated"),
    list(quote(ordered_seir_mcmc(r, 10, latent = latent_fixed(1),
                         infectious_period = c(0, 5))),
         "`infectious_period` must have maximum Inf"),
    list(quote(ordered_seir_mcmc(r, 10, latent = latent_fixed(1),
                         min_latent_period = 0.5)),
         "`min_latent_period` is not used"),
    list(quote(ordered_seir_mcmc(r, 10, latent = latent_exponential(mean = 1),
                         min_latent_period = 2)),
         "`min_latent_period` \\(2\\) must not exceed"),
    list(quote(ordered_seir_mcmc(r, 10, infectious_period = c(3, 1))),
         "`infectious_period` must be c\\(min, max\\)"),
    list(quote(ordered_seir_mcmc(r, 10, priors = list(theta = 1))),
         "`priors\\$theta` must be a pair"),
    list(quote(ordered_seir_mcmc(r, 10, priors = list(latent_rate = c(1, -1)))),
         "`priors\\$latent_rate`"),
    list(quote(ordered_seir_mcmc(r, 10, latent = latent_fixed(1),
                         priors = list(latent_rate = c(1, 1)))),
         "`priors` has unknown element 'latent_rate'"),
    list(quote(ordered_seir_mcmc(r, 10, earliest_infection = c(-1, -2))),
         "`earliest_infection` must be a single time"),
    list(quote(ordered_seir_mcmc(r, 10, init = list(removal_rate = 0))),
         "`init\\$removal_rate`"),
    list(quote(ordered_seir_mcmc(r, 10, iterations = 10, burn_in = 10)),
         "`burn_in` \\(10\\) must be smaller")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]])
})

test_that("the default start leaves every case room to move", {
  # Built greedily, this outbreak's start once put case 65's infection
  # within 1e-9 of the end of the only infectious stretch it could use, so
  # that no proposal for it was ever feasible and the run stopped.
  set.seed(1)
  epi <- simulate_seir(400, beta = 0.008, latent = latent_fixed(2), rate = 2,
                       min_cases = 250)
  set.seed(1)
  fit <- ordered_seir_mcmc(epi$removal_times, 400, latent = latent_fixed(2),
                   iterations = 3000, burn_in = 100, chains = 1, thin = 1)
  expect_s3_class(fit, "contagium_fit")
  expect_gt(fit$accepted, 0)
})
