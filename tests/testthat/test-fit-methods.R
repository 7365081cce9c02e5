# The methods of a fit as R users call them: summary() as a data frame,
# arguments checked, dates carried from the removals to every result.

method_fit <- local({
  sir_mcmc(abakaliki$removal_day, 119, iterations = 600, burn_in = 100,
           chains = 2, seed = 11, keep_times = TRUE)
})

test_that("the methods' arguments: valid ones work, invalid ones are errors naming them", {
  fit <- method_fit
  valid <- list(
    list(quote(summary(fit)), "beta"),
    list(quote(summary(fit, probs = 0.9)), "q90"),
    list(quote(summary(fit, probs = c(0, 0.1, 0.5, 0.9, 1))), "q100"),
    list(quote(summary(fit, probs = numeric(0))), "ess_tail"),
    list(quote(summary(fit, level = 0.8)), "q10.*q50.*q90"),
    list(quote(summary(fit, variable = c("R0", "log_likelihood"))),
         "log_likelihood"),
    list(quote(summary(fit)[, c("mean", "rhat")]), "R0 .*[0-9]"),
    list(quote(summary(fit)[c("beta", "R0"), ]), "draws from 2 chains"),
    list(quote(coef(fit)), "gamma"),
    list(quote(fitted(fit)), "infection"),
    list(quote(as_draws_df(fit, variable = "R0")), "R0"),
    list(quote(as.mcmc.list(fit, variable = c("beta", "R0"))), "R0"),
    list(quote(simulate(fit, nsim = 3, seed = 1, min_cases = 5)), "removal"),
    list(quote(epidemic_curve(fit, width = 2, level = 0.5)), "incidence")
  )
  for (case in valid) {
    expect_output(print(eval(case[[1]])), case[[2]],
                  label = deparse(case[[1]]))
  }
  invalid <- list(
    list(quote(summary(fit, probs = 2)), "`probs` must be probabilities"),
    list(quote(summary(fit, probs = NA)), "`probs` must be probabilities"),
    list(quote(summary(fit, probs = "0.5")), "`probs` must be probabilities"),
    list(quote(summary(fit, probs = c(0.5, 0.5))), "`probs` repeats 0.5"),
    list(quote(summary(fit, level = 1)), "`level` must be a single number"),
    list(quote(summary(fit, level = c(0.5, 0.9))), "`level` must be"),
    list(quote(summary(fit, level = 0.9, probs = 0.5)),
         "`level` is a shorthand for `probs`"),
    list(quote(summary(fit, variable = "delta")),
         "`variable` names \"delta\", which the fit does not have"),
    list(quote(summary(fit, variable = 1)), "`variable` must be a character"),
    list(quote(summary(fit, pars = "beta")),
         "`pars` is not an argument of summary\\(\\)"),
    list(quote(summary(fit, digits = 2)),
         "`digits` is an argument of the summary's print method"),
    list(quote(summary(fit, 0.1, NULL, "beta", "R0")),
         "summary\\(\\) for a fit got 1 unnamed argument"),
    list(quote(plot(fit, pars = "beta")),
         "`pars` is not an argument of plot\\(which = \"trace\"\\)"),
    list(quote(plot(fit, variable = "zeta")), "`variable` names \"zeta\""),
    list(quote(plot(fit, which = "curve", variable = "beta")),
         "`variable` applies to the pages \"trace\" and \"density\""),
    list(quote(plot(fit, which = "curve", nsim = 5)),
         "`nsim` is not an argument of plot\\(which = \"curve\"\\)"),
    list(quote(plot(fit, which = "predictive", width = 2)),
         "`width` is not an argument of plot\\(which = \"predictive\"\\)"),
    list(quote(as_draws_df(fit, variable = "theta")), "`variable` names"),
    list(quote(as_draws_array(fit, vars = "beta")), "`vars` is not an"),
    list(quote(as.mcmc.list(fit, thin = 2)), "`thin` is not an argument"),
    list(quote(coef(fit, "beta")), "coef\\(\\) for a fit got 1 unnamed"),
    list(quote(fitted(fit, type = "response")), "`type` is not an"),
    list(quote(simulate(fit, nsim = 2, take_off = FALSE, min_cases = 3)),
         "`min_cases` conditions on taking off"),
    list(quote(simulate(fit, nsim = 2, take_off = NA)),
         "`take_off` must be TRUE or FALSE"),
    list(quote(simulate(fit, nsim = 2, minimum = 3)),
         "`minimum` is not an argument of simulate\\(\\)"),
    list(quote(print(summary(fit), digits = 0)), "`digits` must be at least"),
    list(quote(print(summary(fit), signif = 2)), "`signif` is not an argument")
  )
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (case in invalid) {
    expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  }
})

test_that("summary() is a data frame of every variable, with quantiles for any probs", {
  fit <- method_fit
  draws <- as.matrix(as.mcmc.list(fit))
  cases <- list(
    list(args = list(), variables = c("beta", "gamma", "R0", "mean_period"),
         probs = c(0.025, 0.5, 0.975)),
    list(args = list(probs = 0), variables = NULL, probs = 0),
    list(args = list(probs = c(0.9, 0.1)), variables = NULL,
         probs = c(0.9, 0.1)),
    list(args = list(level = 0.5, variable = c("mean_period", "beta")),
         variables = c("mean_period", "beta"), probs = c(0.25, 0.5, 0.75))
  )
  for (case in cases) {
    s <- do.call(summary, c(list(fit), case$args))
    variables <- if (is.null(case$variables)) {
      c("beta", "gamma", "R0", "mean_period")
    } else case$variables
    expect_s3_class(s, "data.frame")
    expect_identical(s$variable, variables)
    columns <- paste0("q", 100 * case$probs)
    expect_identical(names(s), c("variable", "mean", "sd", columns, "rhat",
                                 "ess_bulk", "ess_tail"))
    for (k in seq_along(case$probs)) {
      expect_equal(s[[columns[k]]],
                   unname(apply(draws[, variables, drop = FALSE], 2,
                                quantile, case$probs[k])))
    }
    expect_equal(s$mean, unname(colMeans(draws[, variables, drop = FALSE])))
  }
  # The mean infectious period of exponential periods is 1 / gamma.
  expect_equal(draws[, "mean_period"], 1 / draws[, "gamma"])
})

test_that("a printed summary rounds each column on its own", {
  table <- data.frame(variable = c("beta", "R0"), mean = c(0.000850412, 1.15),
                      sd = c(0.00026, 12.3456), rhat = c(1.00049, NA),
                      ess_bulk = c(1409.4, 22.6), ess_tail = c(2041, 3))
  formatted <- contagium:::format_summary(table, digits = 3)
  expect_identical(formatted$mean, c("0.000850", "1.15"))
  expect_identical(formatted$sd, c("0.000260", "12.3"))
  expect_identical(formatted$rhat, c("1.000", "NA"))
  expect_identical(formatted$ess_bulk, c("1409", "23"))
  expect_identical(contagium:::format_significant(123456789, 3), "1.23e+08")
  expect_identical(contagium:::format_significant(1234.5, 3), "1234")
  withr::local_options(width = 80)
  out <- capture.output(print(summary(method_fit)))
  expect_true(any(grepl("^ *R0 ", out)))
  # One block of columns at the default digits, not wrapped
  expect_true(all(nchar(out[nzchar(out)][2:3]) <= 80))
  expect_true(any(grepl("q2.5 .* rhat +ess_bulk +ess_tail$", out)))
  expect_false(any(grepl("e-0[0-3]", out)))
})

test_that("dates go in and come out: fitted times, simulations, curves and plot axes", {
  day0 <- as.Date("1967-01-10")
  numbers <- abakaliki$removal_day
  clocks <- list(
    Date = list(removals = day0 + numbers, unit = 1),
    POSIXct = list(removals = as.POSIXct("1967-01-10 06:00", tz = "UTC") +
                     numbers * 86400, unit = 86400)
  )
  plain <- sir_mcmc(numbers, 119, iterations = 300, burn_in = 50, chains = 1,
                    seed = 5, keep_times = TRUE)
  plain_curve <- epidemic_curve(plain)
  for (name in names(clocks)) {
    removals <- clocks[[name]]$removals
    origin <- as.double(unclass(removals[1])) / clocks[[name]]$unit
    fit <- sir_mcmc(removals, 119, iterations = 300, burn_in = 50,
                    chains = 1, seed = 5, keep_times = TRUE)
    # The labelled engine sees the same shifted times: the same chain.
    expect_equal(as.matrix(fit$chains), as.matrix(plain$chains))
    times <- fitted(fit)
    expect_s3_class(times$removal, name)
    expect_s3_class(times$infection, name)
    expect_identical(times$removal, removals)
    expect_equal(as.double(unclass(times$infection)) /
                   clocks[[name]]$unit - origin, fitted(plain)$infection)

    sims <- simulate(fit, nsim = 5, seed = 2)
    expect_s3_class(sims$removal, name)
    expect_s3_class(sims$infection, name)
    expect_equal(min(sims$removal), removals[1])
    expect_s3_class(attr(sims, "observed"), name)

    curve <- epidemic_curve(fit)
    expect_s3_class(curve$time, name)
    incidence <- curve[curve$quantity == "incidence", ]
    expect_equal(sum(incidence$mean), 30)
    expect_s3_class(attr(curve, "removals"), name)
    expect_output(print(curve), paste0("intervals of 1 day from ",
                                       format(min(curve$time))))
    if (name == "Date") {
      # Whole days from the first removal: the same intervals as the plain
      # fit's, moved to the dates.
      expect_identical(curve$time, day0 + plain_curve$time)
      expect_equal(curve$mean, plain_curve$mean)
    }

    # The pages draw in the coordinates of the class (days for Date,
    # seconds for POSIXct), so that their axes show dates.
    file <- tempfile(fileext = ".png")
    grDevices::png(file)
    span <- as.double(unclass(range(removals)))
    for (which in c("times", "curve", "predictive")) {
      args <- list(fit, which = which)
      if (which == "predictive") args$nsim <- 20
      suppressMessages(do.call(plot, args))
      usr <- graphics::par("usr")[1:2]
      if (which == "predictive") {
        # The removals panel comes first; the histograms after it are not
        # on the time axis.
        next
      }
      expect_true(usr[1] < span[1] && usr[2] > span[2] &&
                    usr[1] > span[1] - 200 * clocks[[name]]$unit,
                  label = paste(name, which))
    }
    grDevices::dev.off()
  }
})

test_that("data that cannot inform the model are named in a warning, ordinary outbreaks give none", {
  warned <- list(
    list(quote(sir_mcmc(rep(3, 10), 119, iterations = 40, chains = 1)),
         "all 10 removals are at one time.*beta and so R0 are not identified"),
    list(quote(seir_mcmc(rep(3, 10), 119, iterations = 40, chains = 1)),
         "all 10 removals are at one time"),
    list(quote(sir_mcmc(c(1, 2, 4, 5, 7), 5, iterations = 40, chains = 1)),
         "5 of the 6 individuals were infected.*upper tail"),
    list(quote(sir_mcmc(c(0, 2, 3, 5, 6, 9, 10, 12, 13, 15, 16, 17), 11,
                        engine = "ordered", iterations = 40, burn_in = 10,
                        chains = 1)),
         "12 of the 12 individuals were infected \\(0 escaped\\)")
  )
  for (case in warned) {
    expect_warning(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  }
  expect_error(sir_mcmc(5, 10), "`removals` holds a single removal time.*R0")
  expect_error(seir_mcmc(as.Date("2020-01-01"), 10),
               "`removals` holds a single removal time")

  set.seed(8)
  outbreaks <- list(
    abakaliki = list(abakaliki$removal_day, 119),
    hagelloch = list(hagelloch$removal_day, 187),
    # Outbreaks that infect every one of their 26 or 31 individuals, but
    # with enough cases for the times to tell.
    exhausted = {
      epi <- simulate_sir(25, beta = 0.5, rate = 0.5, min_cases = 26)
      list(epi$removal_times, 25)
    },
    simulated = {
      epi <- simulate_sir(100, beta = 0.02, rate = 0.5, min_cases = 20)
      list(epi$removal_times, 100)
    },
    seir = {
      epi <- simulate_seir(60, beta = 0.03, latent = latent_fixed(1),
                           rate = 0.5, min_cases = 20)
      list(epi$removal_times, 60)
    }
  )
  for (name in names(outbreaks)) {
    data <- outbreaks[[name]]
    expect_gte(length(data[[1]]), 20)
    expect_no_warning(sir_mcmc(data[[1]], data[[2]], iterations = 40,
                               burn_in = 10, chains = 1, seed = 1))
    expect_no_warning(seir_mcmc(data[[1]], data[[2]], iterations = 40,
                                burn_in = 10, chains = 1, seed = 1))
  }
})

test_that("removals that are not times are refused with what to do", {
  dates <- as.Date("1967-01-10") + abakaliki$removal_day
  cases <- list(
    list(c(1, NA, 3, NA), "`removals` has 2 missing values \\(NA, at positions 2, 4\\).*x\\[!is.na\\(x\\)\\]"),
    list(c(dates[1:5], NA), "`removals` has 1 missing value"),
    list(as.character(dates), "`removals` is character \\(for example \"1967-01-10\"\\).*as.Date\\(x\\)"),
    list(factor(dates), "`removals` is a factor.*as.Date\\(as.character\\(x\\)\\)"),
    list(factor(c(3, 1, 2)), "as.numeric\\(as.character\\(x\\)\\)"),
    list(list(1, 2, 3), "`removals` is a list.*unlist\\(x\\)"),
    list(data.frame(removal = c("a", "b")), "`removals\\$removal` is character"),
    list(data.frame(removal = c(2, NA)), "`removals\\$removal` has 1 missing"),
    list(c(TRUE, FALSE), "`removals` must be a numeric vector")
  )
  for (case in cases) {
    for (fitter in list(sir_mcmc, seir_mcmc)) {
      expect_error(fitter(case[[1]], 119), case[[2]],
                   label = paste(class(case[[1]])[1], case[[2]]))
    }
  }
})

test_that("a default run too large to keep all its times keeps every k-th within the bound, and says so", {
  run <- list(iterations = 11000L, burn_in = 1000L, thin = 1L)
  resolve <- contagium:::resolve_keep_times
  cases <- list(
    list(args = list(NULL, 188, run, 4), every = 2L,
         message = "every 2nd kept draw are kept \\(5000 of 10000 per chain\\): all of them would take 57 MB"),
    list(args = list(NULL, 188, modifyList(run, list(thin = 2L)), 4),
         every = 1L, message = NA),
    list(args = list(NULL, 1000, run, 4, 2), every = 13L,
         message = "every 13th kept draw"),
    list(args = list(NULL, 2000, run, 4, 1), every = 13L,
         message = "every 13th"),
    list(args = list(NULL, 1e7, run, 1, 1), every = 0L,
         message = "not kept: those of a single draw of every chain take 76 MB"),
    list(args = list(TRUE, 1000, run, 4, 2), every = 1L, message = NA),
    list(args = list(FALSE, 1000, run, 4, 2), every = 0L, message = NA)
  )
  for (case in cases) {
    expect_message(every <- do.call(resolve, case$args), case$message)
    expect_identical(every, case$every)
  }
  expect_identical(contagium:::ordinal(c(1, 2, 3, 4, 11, 12, 13, 21, 22, 112)),
                   c("1st", "2nd", "3rd", "4th", "11th", "12th", "13th",
                     "21st", "22nd", "112th"))
})

test_that("thinned kept times are those of every k-th kept draw, across pieces and continuations", {
  r <- abakaliki$removal_day
  whole <- sir_mcmc(r, 119, iterations = 300, burn_in = 50, chains = 2,
                    seed = 3, keep_times = TRUE)
  # Pieces of 7 sweeps, and a bound that holds the times of 84 draws of
  # each chain: every 3rd of the 250 kept.
  old <- options(contagium.piece_iterations = 7,
                 contagium.kept_times_bound = 8 * 30 * 2 * 84)
  on.exit(options(old))
  expect_message(
    thinned <- sir_mcmc(r, 119, iterations = 300, burn_in = 50, chains = 2,
                        seed = 3),
    "every 3rd kept draw")
  expect_identical(thinned$times_every, 3L)
  expect_equal(as.matrix(thinned$chains), as.matrix(whole$chains))
  rows <- c(seq(1, 250, by = 3), 250 + seq(1, 250, by = 3))
  expect_equal(thinned$infection_draws, whole$infection_draws[rows, ])
  expect_s3_class(epidemic_curve(thinned), "contagium_curve")
  # Continued, the count of kept draws goes on where the first run ended.
  longer <- update(thinned, iterations = 100)
  whole_longer <- update(whole, iterations = 100)
  rows <- c(seq(1, 350, by = 3), 350 + seq(1, 350, by = 3))
  expect_equal(longer$infection_draws, whole_longer$infection_draws[rows, ])
})

test_that("predictive simulations condition on taking off, and report the share that died out", {
  # One susceptible: the first case infects it with probability 1/4
  # (beta = 1 against removal rate 3), so 3/4 of the runs die out.
  fit <- fixture_fit(list(beta = 1, gamma = 3), removals = 10,
                     susceptibles = 1)
  nsim <- 2000
  sims <- simulate(fit, nsim = nsim, seed = 3)
  expect_true(all(tabulate(sims$simulation, nsim) == 2))
  expect_identical(attr(sims, "min_cases"), 2L)
  # The runs until a take-off are geometric: the share of runs that died
  # out estimates 3/4.
  tries <- nsim / (1 - attr(sims, "died_out"))
  se <- nsim / tries^2 * sqrt(nsim * 0.75 / 0.25^2)
  expect_lt(abs(attr(sims, "died_out") - 0.75), 4 * se)
  all_runs <- simulate(fit, nsim = nsim, seed = 3, take_off = FALSE)
  expect_identical(attr(all_runs, "died_out"), 0)
  expect_lt(abs(mean(tabulate(all_runs$simulation, nsim) == 1) - 0.75),
            4 * sqrt(0.75 * 0.25 / nsim))
  expect_error(simulate(fixture_fit(list(beta = 1, gamma = 3), 10, 0),
                        nsim = 2), "`take_off` asks for outbreaks of at least 2")
  expect_identical(nrow(simulate(fixture_fit(list(beta = 1, gamma = 3), 10,
                                             0), nsim = 2, take_off = FALSE)),
                   2L)
})
