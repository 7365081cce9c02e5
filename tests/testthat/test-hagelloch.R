# The Hagelloch measles data and an SEIR fit to them.

test_that("the Hagelloch data hold 188 children with removals after their rash", {
  expect_identical(nrow(hagelloch), 188L)
  expect_false(is.unsorted(hagelloch$removal_day))
  expected <- pmin(hagelloch$rash_day + 3, hagelloch$death_day, na.rm = TRUE)
  expect_equal(hagelloch$removal_day, expected)
  expect_true(all(hagelloch$prodrome_day <= hagelloch$rash_day))
  expect_identical(sum(!is.na(hagelloch$death_day)), 12L)
  expect_s3_class(hagelloch$rash_date, "Date")
  expect_equal(as.double(hagelloch$rash_date - as.Date("1861-10-30")),
               floor(hagelloch$rash_day))
})

test_that("an SEIR fit to Hagelloch gives R0 within the published range for measles", {
  # R0 of measles is commonly quoted at 12 to 18 (Anderson and May, 1991),
  # with published estimates from about 4 upwards; homogeneous mixing in a
  # village whose every child was infected lies at the low end of that.
  fit <- seir_mcmc(hagelloch$removal_day, susceptibles = 187,
                   latent = latent_fixed(10), chains = 1, iterations = 3000,
                   burn_in = 1000, seed = 1)
  draws <- as.matrix(fit$chains)
  r0 <- draws[, "beta"] * 187 / draws[, "gamma"]
  expect_gt(mean(r0), 4)
  expect_lt(mean(r0), 18)
  # The mean infectious period is days, not weeks.
  expect_gt(mean(1 / draws[, "gamma"]), 1)
  expect_lt(mean(1 / draws[, "gamma"]), 10)
})
