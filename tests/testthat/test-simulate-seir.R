test_that("simulate_seir returns possible histories in seir_mcmc's form", {
  designs <- list(
    list(latent = latent_fixed(2), period = "exponential"),
    list(latent = latent_exponential(mean = 2), period = "exponential"),
    list(latent = latent_fixed(1.5), period = "gamma", shape = 3),
    list(latent = latent_exponential(mean = 1), period = "weibull",
         shape = 2)
  )
  for (design in designs) {
    set.seed(7)
    epi <- do.call(simulate_seir, c(list(120, beta = 0.02, rate = 1,
                                         min_cases = 20), design))
    expect_s3_class(epi, "contagium_epidemic")
    expect_false(is.unsorted(epi$removal_times))
    expect_gte(length(epi$removal_times), 20)
    expect_true(all(epi$infection_times <= epi$latency_times &
                    epi$latency_times <= epi$removal_times))
    expect_true(is_feasible_seir(epi$infection_times, epi$latency_times,
                                 epi$removal_times))
    expect_equal(min(epi$infection_times), 0)
    if (design$latent$family == "fixed") {
      expect_equal(epi$latency_times - epi$infection_times,
                   rep(design$latent$mean, length(epi$removal_times)))
    }
    expect_equal(epi$parameters[["latent_mean"]], design$latent$mean)
    expect_output(print(epi), "Latent periods")
  }
})

test_that("simulate_seir draws its periods from the chosen distributions", {
  set.seed(8)
  epi <- simulate_seir(2000, beta = 0.0012, rate = 0.5,
                       latent = latent_exponential(mean = 3), min_cases = 500)
  latent <- epi$latency_times - epi$infection_times
  infectious <- epi$removal_times - epi$latency_times
  expect_gt(stats::ks.test(latent, "pexp", 1 / 3)$p.value, 0.001)
  expect_gt(stats::ks.test(infectious, "pexp", 0.5)$p.value, 0.001)
})

test_that("simulate_seir rejects bad arguments by name", {
  expect_error(simulate_seir(100, 0.01, latent = latent_exponential(),
                             rate = 1), "`latent` must give the latent period")
  expect_error(simulate_seir(100, 0.01, latent = 2, rate = 1), "`latent`")
  expect_error(simulate_seir(100, 0.01, latent = latent_fixed(1), rate = -1),
               "`rate`")
  expect_error(simulate_seir(10, 0.01, latent = latent_fixed(1), rate = 1,
                             min_cases = 20), "`min_cases` \\(20\\) exceeds")
  expect_error(simulate_seir(100, 0.0001, latent = latent_fixed(1), rate = 5,
                             min_cases = 50, max_tries = 3),
               "`min_cases` was not reached in 3 simulations")
})

test_that("simulate_sir keeps its results under set.seed", {
  # Values from before simulate_sir and simulate_seir shared their code.
  set.seed(3)
  epi <- simulate_sir(200, beta = 0.005, rate = 0.5, min_cases = 50)
  expect_length(epi$removal_times, 164)
  expect_equal(epi$removal_times[1:3],
               c(1.32858849834823, 1.37031553403692, 1.52800054704981))
  expect_equal(tail(epi$infection_times, 2),
               c(14.4187536304808, 14.0145817502252))
  expect_null(epi$latency_times)
})
