# epidemic_curve(): incidence and infectives from kept infection times.

three_draws <- rbind(c(0.5, 1.5, 2.5),
                     c(1.2, 1.8, 2.6),
                     c(0.1, 1.9, 2.95))

test_that("incidence and infectives of three hand-counted histories", {
  fit <- fixture_fit(list(beta = 1:3, gamma = 1:3), removals = c(2, 3, 5),
                     susceptibles = 5, infection_draws = three_draws)
  curve <- epidemic_curve(fit, level = 0.5)
  expect_s3_class(curve, "contagium_curve")
  incidence <- curve[curve$quantity == "incidence", ]
  infectious <- curve[curve$quantity == "infectious", ]
  expect_equal(incidence$time, 0:5)
  # Per interval [t, t + 1): draws (1, 1, 1, 0, 0, 0), (0, 2, 1, 0, 0, 0)
  # and (1, 1, 1, 0, 0, 0).
  expect_equal(incidence$mean, c(2 / 3, 4 / 3, 1, 0, 0, 0))
  expect_equal(incidence$median, c(1, 1, 1, 0, 0, 0))
  expect_equal(incidence$lower, c(0, 1, 1, 0, 0, 0))
  expect_equal(incidence$upper, c(1, 2, 1, 0, 0, 0))
  # Infective at t: infected by t and not yet removed (removed at 2, 3, 5).
  expect_equal(infectious$median, c(0, 1, 1, 1, 1, 0))
  expect_equal(infectious$lower, c(0, 0, 1, 1, 1, 0))
  expect_output(print(curve), "Epidemic curve")
})

test_that("infectives agree with a direct count at every point, for SIR and SEIR histories", {
  set.seed(3)
  removals <- sort(runif(12, 5, 30))
  infection <- t(replicate(40, removals - rexp(12, 0.3)))
  removal <- matrix(removals, 40, 12, byrow = TRUE)
  latency <- infection + (removal - infection) * runif(length(infection))
  sir <- fixture_fit(list(beta = 1, gamma = 1), removals, 20,
                     infection_draws = infection)
  seir <- fixture_fit(list(beta = 1, delta = 1, gamma = 1), removals, 20,
                      model = "SEIR", latent = latent_exponential(),
                      infection_draws = infection, latency_draws = latency)
  for (case in list(list(fit = sir, onset = infection),
                    list(fit = seir, onset = latency))) {
    curve <- epidemic_curve(case$fit, width = 0.5, level = 0.8)
    points <- curve$time[curve$quantity == "infectious"]
    direct <- vapply(points, function(t)
      rowSums(case$onset <= t & removal > t), numeric(40))
    expect_equal(curve$median[curve$quantity == "infectious"],
                 apply(direct, 2, quantile, 0.5, type = 1, names = FALSE))
    expect_equal(curve$upper[curve$quantity == "infectious"],
                 apply(direct, 2, quantile, 0.9, type = 1, names = FALSE))
    incidence <- curve[curve$quantity == "incidence", ]
    counts <- vapply(incidence$time, function(t) rowSums(
      infection >= t & infection < t + 0.5), numeric(40))
    expect_equal(incidence$median,
                 apply(counts, 2, quantile, 0.5, type = 1, names = FALSE))
  }
})

test_that("a fit without kept times is told to keep them; bad arguments are named", {
  fit <- fixture_fit(list(beta = 1, gamma = 1), removals = c(2, 3, 5),
                     susceptibles = 5)
  expect_error(epidemic_curve(fit), "keep_times = TRUE")
  seir <- fixture_fit(list(beta = 1, gamma = 1), removals = c(2, 3, 5),
                      susceptibles = 5, model = "SEIR",
                      infection_draws = three_draws)
  expect_error(epidemic_curve(seir), "latency times.*keep_times")
  expect_error(plot(fit, which = "curve"), "keep_times = TRUE")
  with_times <- fixture_fit(list(beta = 1, gamma = 1), c(2, 3, 5), 5,
                            infection_draws = three_draws)
  expect_error(epidemic_curve(list()), "`fit`")
  expect_error(epidemic_curve(with_times, width = 0), "`width`")
  expect_error(epidemic_curve(with_times, level = 1), "`level`")
  file <- tempfile(fileext = ".pdf")
  grDevices::pdf(file)
  expect_invisible(plot(with_times, which = "curve"))
  grDevices::dev.off()
})

test_that("labelled fits keep their times by default while they take at most 50 MB", {
  r <- abakaliki$removal_day
  small <- sir_mcmc(r, 119, iterations = 200, chains = 2, seed = 1)
  expect_identical(dim(small$infection_draws), c(2L * 180L, 30L))
  expect_s3_class(epidemic_curve(small), "contagium_curve")
  expect_null(sir_mcmc(r, 119, iterations = 200, chains = 1, seed = 1,
                       keep_times = FALSE)$infection_draws)
  expect_null(sir_mcmc(r, 119, engine = "ordered", iterations = 200,
                       chains = 1)$infection_draws)
  # Bytes: 8 per time; SEIR fits keep two times per case and draw.
  run <- list(iterations = 11000L, burn_in = 1000L, thin = 1L)
  # Beyond 50 MB, the times of every k-th kept draw: 1 keeps all.
  bound <- list(
    list(cases = 30, chains = 4, per_case = 1, every = 1L),
    list(cases = 188, chains = 4, per_case = 1, every = 2L),
    list(cases = 163, chains = 4, per_case = 1, every = 1L),
    list(cases = 82, chains = 4, per_case = 2, every = 2L)
  )
  for (case in bound) {
    expect_message(
      expect_identical(contagium:::resolve_keep_times(NULL, case$cases, run,
                                                      case$chains,
                                                      case$per_case),
                       case$every, label = paste(case$cases, case$per_case)),
      if (case$every == 1L) NA else "every 2nd kept draw")
  }
  expect_error(sir_mcmc(r, 119, keep_times = NA), "`keep_times`")
})
