# Removal times as numbers, dates, date-times and data frame columns, in
# any order.

r <- abakaliki$removal_day
day0 <- as.Date("1967-01-10")

test_that("dates, date-times and data frames give the fit of the days", {
  run <- function(removals, ...) {
    ordered_sir_mcmc(removals, 119, iterations = 600, burn_in = 100, chains = 2,
             seed = 3, ...)
  }
  days <- run(r)
  inputs <- list(
    date = day0 + r,
    posixct = as.POSIXct(day0 + r) + 3600 * 6,
    frame = data.frame(case = seq_along(r), removal = r),
    named = data.frame(when = day0 + r)
  )
  for (name in names(inputs)) {
    fit <- if (name == "named") {
      run(inputs[[name]], removal_column = "when")
    } else {
      run(inputs[[name]])
    }
    expect_identical(fit$chains, days$chains, label = name)
  }
  dated <- run(inputs$date)
  expect_s3_class(dated$infection_times, "Date")
  expect_equal(as.double(dated$infection_times - day0), days$infection_times)
  expect_s3_class(dated$removals, "Date")
  timed <- run(inputs$posixct)
  expect_s3_class(timed$infection_times, "POSIXct")
  expect_equal(as.double(difftime(timed$infection_times,
                                  as.POSIXct(day0), units = "days")),
               days$infection_times + 0.25)
})

test_that("unsorted removals are sorted, and results kept in case order", {
  # Distinct times, so that the case order is unambiguous; tied cases keep
  # their order of appearance.
  u <- r + seq_along(r) / 100
  set.seed(2)
  shuffle <- sample(length(u))
  sorted <- ordered_seir_mcmc(u, 119, latent = latent_fixed(10), iterations = 500,
                      burn_in = 100, chains = 2, seed = 5)
  mixed <- ordered_seir_mcmc(u[shuffle], 119, latent = latent_fixed(10),
                     iterations = 500, burn_in = 100, chains = 2, seed = 5)
  expect_identical(mixed$chains, sorted$chains)
  expect_equal(mixed$infection_times, sorted$infection_times[shuffle])
  expect_equal(mixed$latency_times, sorted$latency_times[shuffle])
  expect_identical(mixed$removals, u[shuffle])
  tied <- ordered_sir_mcmc(rev(r), 119, iterations = 300, burn_in = 50, chains = 1,
                   seed = 1)
  again <- ordered_sir_mcmc(r, 119, iterations = 300, burn_in = 50, chains = 1,
                    seed = 1)
  expect_identical(tied$chains, again$chains)
  expect_equal(tied$infection_times[order(rev(r))], again$infection_times)
  # Per-case inputs follow the user's order too.
  bounds <- c(0, u[-30])
  start <- u - 3
  start[-1] <- pmin(start[-1], bounds[-1] - 0.1)
  start <- cummax(start + seq_along(start) * 1e-6)
  a <- ordered_sir_mcmc(u, 119, iterations = 300, burn_in = 50, chains = 1,
                seed = 1, infected_before = bounds,
                init = list(infection_times = start))
  b <- ordered_sir_mcmc(u[shuffle], 119, iterations = 300, burn_in = 50,
                chains = 1, seed = 1, infected_before = bounds[shuffle],
                init = list(infection_times = start[shuffle]))
  expect_identical(a$chains, b$chains)
  expect_equal(b$infection_times, a$infection_times[shuffle])
})

test_that("times that do not fit the removals are refused by name", {
  dates <- day0 + r
  cases <- list(
    list(list(dates, 119, init = list(infection_times = r - 1)),
         "`init\\$infection_times` must be Date times like the removals"),
    list(list(r, 119, infected_before = dates),
         "`infected_before` must be numeric like the removals"),
    list(list(data.frame(removal = letters[1:3]), 119),
         "`removals\\$removal` is character"),
    list(list(data.frame(removal = r), 119, removal_column = 1),
         "`removal_column` must be a single column name"),
    list(list(c(dates[1:29], NA), 119), "`removals` has 1 missing value")
  )
  for (case in cases) {
    expect_error(do.call(ordered_sir_mcmc, case[[1]]), case[[2]])
  }
  expect_error(ordered_seir_mcmc(dates, 119, earliest_infection = "a"),
               "`earliest_infection` must be a numeric vector")
})

test_that("kept times of every draw come back stacked, in case order", {
  # The engines that keep them write each chain's draws in the user's case
  # order already; the mean times come in sorted order.
  data <- contagium:::removal_data(c(5, 1, 3), "removal", min_length = 2)
  chain_fit <- function(offset) {
    list(chains = coda::mcmc(matrix(offset, 2, 1,
                                    dimnames = list(NULL, "beta"))),
         log_likelihood = c(-1, -2), accepted = 1L, acceptance_rate = 0.5,
         infection_times = c(0, 2, 4) + offset,
         infection_draws = rbind(c(4, 0, 2), c(4.5, 0.5, 2.5)) + offset,
         final_state = list(infection_times = c(0.5, 2.5, 4.5) + offset,
                            infection_rate = offset))
  }
  fit <- contagium:::combine_chains(list(chain_fit(0), chain_fit(10)), data)
  expect_equal(fit$infection_draws,
               rbind(c(4, 0, 2), c(4.5, 0.5, 2.5), c(14, 10, 12),
                     c(14.5, 10.5, 12.5)))
  expect_equal(fit$infection_times, c(9, 5, 7))
  expect_null(fit$latency_draws)
  expect_equal(fit$final_state[[2]],
               list(infection_times = c(14.5, 10.5, 12.5),
                    infection_rate = 10))
  expect_equal(fit$log_likelihood, cbind(c(-1, -2), c(-1, -2)))
})

test_that("the labelled engines take dates and unsorted removals like days", {
  u <- r + seq_along(r) / 100
  set.seed(2)
  shuffle <- sample(length(u))
  fits <- list(
    sir = function(removals) sir_mcmc(removals, 119, iterations = 300,
                                      burn_in = 50, chains = 2, seed = 6,
                                      keep_times = TRUE),
    seir = function(removals) seir_mcmc(removals, 119, iterations = 300,
                                        burn_in = 50, chains = 2, seed = 7,
                                        keep_times = TRUE))
  for (name in names(fits)) {
    days <- fits[[name]](u)
    dated <- fits[[name]](day0 + u[shuffle])
    # The same draws, up to rounding from the shift of origin.
    expect_equal(dated$chains, days$chains, label = name)
    expect_s3_class(dated$infection_times, "Date")
    expect_equal(as.double(dated$infection_times - day0),
                 days$infection_times[shuffle], label = name)
    # Kept times stay in days, in the user's case order.
    expect_equal(dated$infection_draws,
                 days$infection_draws[, shuffle] + as.double(day0),
                 label = name)
  }
})
