test_that("simulate_seir() draws gamma latent periods", {
  set.seed(5)
  epi <- simulate_seir(300, beta = 0.004, latent = latent_gamma(4, 2),
                       rate = 0.5, min_cases = 100)
  latent <- epi$latency_times - epi$infection_times
  expect_gt(ks.test(latent, "pgamma", 4, 2)$p.value, 0.01)
  # Not the exponential law of the same mean.
  expect_lt(ks.test(latent, "pexp", 0.5)$p.value, 0.001)
  expect_equal(epi$parameters[c("latent_mean", "latent_shape",
                                "latent_rate")],
               c(latent_mean = 2, latent_shape = 4, latent_rate = 2))
  expect_output(print(epi), "gamma with shape 4 and rate 2")
  expect_error(simulate_seir(100, 0.01, latent = latent_gamma(), rate = 1),
               "`latent`")
})
