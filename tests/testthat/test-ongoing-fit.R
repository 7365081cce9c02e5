# Fitting an outbreak observed until a given time through sir_mcmc(): the
# observation end in the removals' units, the errors and the warning about
# it, the number of unremoved cases in the draws and summaries, and the
# state that starts a new run.

removals_to <- function(day) {
  x <- abakaliki$removal_day
  x[x <= day]
}

short_fit <- function(removals, until, ..., iterations = 400) {
  suppressWarnings(sir_mcmc(removals, susceptibles = 119,
                            observed_until = until, iterations = iterations,
                            burn_in = 100, chains = 1, seed = 1, ...))
}

test_that("an observation end before a removal, or in the wrong units, is refused naming it", {
  x <- removals_to(40)
  dates <- as.Date("1967-01-01") + x
  stamps <- as.POSIXct("1967-01-01", tz = "UTC") + 86400 * x
  cases <- list(
    list(x, -1, "`observed_until` \\(-1\\) comes before the first removal"),
    list(x, 30, "`observed_until` \\(30\\) comes before 4 of the removals"),
    list(x, as.Date("1967-02-20"), "must be a number like the removals"),
    list(dates, 45, "must be a Date like the removals, not 45"),
    list(dates, as.Date("1967-01-31"),
         "\\(1967-01-31\\) comes before 4 of the removals"),
    list(stamps, as.Date("1967-03-01"), "must be a POSIXct like the removals"),
    list(x, c(41, 42), "must be a single time"),
    list(x, NA_real_, "must be a single time"),
    list(x, Inf, "must hold finite times"),
    list(x, "41", "must be a number like the removals|must be a numeric")
  )
  for (case in cases) {
    expect_error(sir_mcmc(case[[1]], 119, observed_until = case[[2]],
                          iterations = 10, chains = 1),
                 case[[3]], info = case[[3]])
  }
  expect_error(sir_mcmc(x, 119, engine = "ordered", observed_until = 41),
               "`observed_until` applies to engine = \"labelled\" only")
})

test_that("an observation end long after the last removal warns that the outbreak is probably over", {
  x <- removals_to(40)
  gap <- max(diff(sort(x)))
  warned <- function(until) {
    w <- capture_warnings(sir_mcmc(x, 119, observed_until = until,
                                   iterations = 200, burn_in = 100,
                                   chains = 1, seed = 1))
    any(grepl("the outbreak is probably over", w))
  }
  expect_true(warned(max(x) + 3 * gap + 1))
  expect_false(warned(max(x) + 3 * gap))
})

test_that("the number of unremoved cases is a variable of the draws and the summary, in any clock", {
  x <- removals_to(40)
  clocks <- list(
    numeric = list(x, 41),
    Date = list(as.Date("1967-01-01") + x, as.Date("1967-01-01") + 41),
    POSIXct = list(as.POSIXct("1967-01-01", tz = "UTC") + 86400 * x,
                   as.POSIXct("1967-01-01", tz = "UTC") + 86400 * 41))
  reference <- NULL
  for (name in names(clocks)) {
    fit <- short_fit(clocks[[name]][[1]], clocks[[name]][[2]])
    draws <- posterior::as_draws_df(fit)
    expect_true("unremoved" %in% posterior::variables(draws), info = name)
    m <- draws$unremoved
    expect_true(all(m == round(m) & m >= 0 & m <= 119 + 1 - length(x)))
    expect_identical(lengths(fit$unremoved_draws), as.integer(m))
    expect_true("unremoved" %in% rownames(summary(fit)))
    expect_output(print(fit), "Observed until (41|1967-02-11)")
    # every unremoved case is infected before the end, in the removals' days
    expect_true(all(unlist(fit$unremoved_draws) < 41 +
                      if (name == "numeric") 0 else
                        as.numeric(as.Date("1967-01-01"))))
    # the same chain whatever the clock
    if (is.null(reference)) reference <- m else expect_identical(m, reference)
  }
})

test_that("a fit's final state starts a new run where it ended, unremoved cases included", {
  x <- removals_to(40)
  fit <- short_fit(x, 41)
  state <- fit$final_state
  expect_named(state, c("infection_times", "infection_rate", "removal_rate",
                        "unremoved_times"))
  expect_true(all(state$unremoved_times < 41))
  again <- short_fit(x, 41, init = state, iterations = 101)
  expect_true(all(again$unremoved_draws[[1]] < 41))
  bad <- list(
    list(list(unremoved_times = c(10, 41)),
         "`init\\$unremoved_times` puts unremoved case 2 at or after the end"),
    list(list(unremoved_times = rep(30, 200)), "more than the 107 individuals"),
    list(list(unremoved_times = as.Date("1967-01-20")),
         "`init\\$unremoved_times` must be numeric like the removals"),
    # an unremoved infection when nobody is infectious
    list(list(unremoved_times = 5, infection_times = x - 0.5),
         "is not a possible history")
  )
  for (case in bad) {
    expect_error(short_fit(x, 41, init = case[[1]]), case[[2]],
                 info = case[[2]])
  }
  expect_error(sir_mcmc(x, 119, init = list(unremoved_times = 30),
                        iterations = 10, chains = 1),
               "`init` has unknown element 'unremoved_times'")
  expect_error(update(fit, iterations = 10), "which update\\(\\) does not continue")
})
