# Priors as objects: constructors, their resolution in the fitting
# functions, prior_summary() and the prior-sensitivity check.

test_that("prior constructors check their numbers by name", {
  cases <- list(
    list(quote(prior_gamma(-1, 1)), "`shape` must be a single positive"),
    list(quote(prior_gamma(1, -1)), "`rate` must be a single non-negative"),
    list(quote(prior_gamma("a", 1)), "`shape` must be a single positive"),
    list(quote(prior_inverse_gamma(2, 0)), "`scale` must be a single positive"),
    list(quote(prior_inverse_gamma(c(1, 2), 1)), "`shape` must be a single"),
    list(quote(prior_lognormal(NA, 1)), "`meanlog` must be a single finite"),
    list(quote(prior_lognormal(0, 0)), "`sdlog` must be a single positive")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  }
  expect_output(print(prior_inverse_gamma(1.5, 4)), "InvGamma\\(1.5, 4\\)")
  expect_identical(format(prior_lognormal(0, 0.5)), "LogNormal(0, 0.5)")
})

test_that("each parameter takes one prior, of the family its scale needs", {
  removals <- c(0, 1, 2.5, 3)
  cases <- list(
    list(list(R0 = prior_gamma(2, 1), infection_rate = c(1, 1)),
         "gives both `infection_rate` and `R0`"),
    list(list(infectious_mean = prior_gamma(2, 1)),
         "`priors\\$infectious_mean` must be a prior from prior_inverse_gamma"),
    list(list(R0 = c(2, 1)), "`priors\\$R0` must be a prior from prior_gamma"),
    list(list(removal_rate = prior_lognormal(0, 1)),
         "`priors\\$removal_rate` takes a gamma prior"),
    list(list(infectious_cv = prior_lognormal(0, 1)),
         "unknown element 'infectious_cv'"),
    list(list(removal_rate = c(1, -1)), "`priors\\$removal_rate` must be a pair")
  )
  for (case in cases) {
    expect_error(sir_mcmc(removals, 10, priors = case[[1]], iterations = 50,
                          chains = 1), case[[2]])
  }
  expect_error(seir_mcmc(removals, 10, latent = latent_exponential(),
                         priors = list(latent_mean = prior_gamma(1, 1)),
                         iterations = 50, chains = 1),
               "`priors\\$latent_mean` must be a prior from prior_inverse_gamma")
})

test_that("the native entry checks the scale codes of the priors", {
  call <- function(priors, kinds) {
    .Call("labelledSIRChain", c(0, 1, 2), 10,
          list(period = 1L, priors = priors, priorKinds = kinds),
          list(infectionTimes = c(-1, 0, 1), beta = 0.1, rate = 1, shape = 1),
          list(moveFraction = 1, updateTimes = TRUE, resume = 0),
          PACKAGE = "contagium")
  }
  expect_error(call(c(1, 1, 1, 1, 1, 1), 1:2), "'priorKinds' must be an integer")
  expect_error(call(c(1, 1, 1, 1, 1, 1), c(0L, 2L, 0L)), "must be 0 or 1")
  expect_error(call(c(0, 1, 1, 1, 1, 1), c(1L, 0L, 0L)), "positive constants")
  expect_error(call(c(1, 1, 1, -1, 1, 1), c(0L, 0L, 0L)), "non-negative")
  # A log-normal CV prior may have a negative first constant.
  expect_identical(typeof(call(c(1, 1, 1, 1, -0.7, 0.6), c(1L, 1L, 1L))),
                   "externalptr")
})

test_that("prior_summary() shows every prior on both scales, default or given", {
  fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119, period = "gamma",
                  priors = list(infectious_scale = c(2, 3)),
                  iterations = 300, chains = 1, seed = 1)
  table <- prior_summary(fit)
  expect_identical(table$parameter, c("R0", "infectious_scale",
                                      "infectious_cv"))
  expect_identical(table$source, c("default", "given", "default"))
  expect_identical(table$variable, c("beta", "theta", "shape"))
  expect_identical(table$prior[2], "Gamma(2, 3)")
  expect_match(table$sampler_prior[1], "Gamma\\(2, 0.4 \\* 119 \\* mean")
  expect_output(print(table), "InvGamma|LogNormal")
  seir <- seir_mcmc(hagelloch$removal_day[1:30], susceptibles = 100,
                    latent = latent_gamma(), iterations = 200, chains = 1,
                    seed = 1)
  table <- prior_summary(seir)
  expect_identical(table$parameter, c("R0", "latent_mean", "latent_cv",
                                      "infectious_mean"))
  expect_match(table$sampler_prior[2], "/ latent_shape")
})

test_that("the sensitivity check names what the prior decides, and only that", {
  withr::local_options(contagium.check_convergence = TRUE,
                       contagium.check_sensitivity = TRUE)
  fits <- list(
    exponential = list(period = "exponential", flagged = character()),
    gamma = list(period = "gamma", flagged = "shape")
  )
  for (case in fits) {
    warnings <- character()
    fit <- withCallingHandlers(
      sir_mcmc(abakaliki$removal_day, susceptibles = 119,
               period = case$period, chains = 4, seed = 1),
      warning = function(w) {
        warnings <<- c(warnings, conditionMessage(w))
        invokeRestart("muffleWarning")
      })
    table <- prior_sensitivity(fit)
    flagged <- table$variable[table$diagnosis != "-"]
    if (length(case$flagged)) {
      expect_true(all(case$flagged %in% flagged), label = case$period)
      expect_match(paste(warnings, collapse = " "),
                   "weakly identified by the data: .*shape")
    } else {
      expect_length(flagged, 0)
      expect_false(any(grepl("weakly identified", warnings)))
    }
  }
  expect_error(prior_sensitivity(list()), "`fit` must be a contagium_fit")
})
