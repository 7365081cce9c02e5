# The draws of a fit for posterior, bayesplot and coda; summary and plots.

fits <- local({
  r <- abakaliki$removal_day
  list(
    exponential = ordered_sir_mcmc(r, 119, iterations = 800, burn_in = 200,
                           chains = 3, seed = 1),
    weibull = ordered_sir_mcmc(r, 119, period = "weibull", iterations = 800,
                       burn_in = 200, chains = 2, seed = 2),
    one = ordered_sir_mcmc(r, 119, period = "gamma", iterations = 800,
                   burn_in = 200, chains = 1, seed = 3),
    seir = ordered_seir_mcmc(r, 119, latent = latent_fixed(10), iterations = 800,
                     burn_in = 200, chains = 2, seed = 4)
  )
})

test_that("draws hold each chain, R0, the mean period, the log-likelihood", {
  for (name in names(fits)) {
    fit <- fits[[name]]
    chains <- contagium:::chain_list(fit)
    draws <- as_draws_array(fit)
    expect_s3_class(draws, "draws_array")
    expect_identical(posterior::nchains(draws), length(chains))
    expect_identical(posterior::niterations(draws), 60L)
    parameters <- coda::varnames(chains)
    derived <- c("R0", "mean_period")
    expect_identical(posterior::variables(draws),
                     c(parameters, derived, "log_likelihood"))
    for (k in seq_along(chains)) {
      chain <- as.matrix(chains[[k]])
      a <- if (fit$period == "exponential") 1 else chain[, "shape"]
      period <- switch(fit$period,
                       exponential = 1 / chain[, "gamma"],
                       gamma = a / chain[, "theta"],
                       weibull = gamma(1 + 1 / a) * chain[, "theta"]^(-1 / a))
      values <- function(variable) unname(unclass(draws)[, k, variable])
      expect_equal(values("beta"), unname(chain[, "beta"]))
      expect_equal(values("R0"), unname(chain[, "beta"] * 119 * period))
      expect_equal(values("mean_period"), unname(period))
      expect_equal(values("log_likelihood"),
                   as.matrix(fit$log_likelihood)[, k])
    }
    df <- as_draws_df(fit)
    expect_identical(nrow(df), 60L * length(chains))
    summary_table <- posterior::summarise_draws(df)
    expect_identical(summary_table$variable, posterior::variables(draws))
    expect_s3_class(posterior::as_draws(fit), "draws_array")

    mcmc <- coda::as.mcmc.list(fit)
    expect_s3_class(mcmc, "mcmc.list")
    expect_identical(coda::varnames(mcmc), posterior::variables(draws))
    expect_identical(coda::mcpar(mcmc[[1]]), c(201, 791, 10))
  }
})

test_that("summary reports R-hat and bulk and tail ESS from posterior", {
  fit <- fits$exponential
  s <- summary(fit)
  expect_s3_class(s, "data.frame")
  expect_identical(s$variable, c("beta", "gamma", "R0", "mean_period"))
  expect_identical(rownames(s), s$variable)
  expect_identical(names(s),
                   c("variable", "mean", "sd", "q2.5", "q50", "q97.5",
                     "rhat", "ess_bulk", "ess_tail"))
  draws <- unclass(as_draws_array(fit))
  for (name in s$variable) {
    x <- draws[, , name]
    expect_equal(s[name, "rhat"], posterior::rhat(x))
    expect_equal(s[name, "ess_bulk"], posterior::ess_bulk(x))
    expect_equal(s[name, "ess_tail"], posterior::ess_tail(x))
    expect_equal(s[name, "mean"], mean(x))
    expect_equal(s[name, "q97.5"], unname(quantile(x, 0.975)))
  }
  expect_output(print(s), "from 3 chains")
  expect_output(print(fit), "in each of 3 chains")
  expect_error(summary(fit, probs = 2), "`probs` must be probabilities")
  # The same columns as posterior's own summary of the same draws.
  theirs <- posterior::summarise_draws(
    posterior::subset_draws(as_draws_array(fit), variable = s$variable),
    "mean", "sd", ~ posterior::quantile2(.x, c(0.025, 0.5, 0.975)),
    "rhat", "ess_bulk", "ess_tail")
  expect_equal(as.data.frame(theirs), as.data.frame(unclass(s))[names(theirs)],
               ignore_attr = TRUE)
})

test_that("bayesplot draws the fit's chains directly", {
  skip_if_not_installed("bayesplot")
  plot <- bayesplot::mcmc_trace(as_draws_array(fits$weibull),
                                pars = c("beta", "R0"))
  expect_s3_class(plot, "ggplot")
})

test_that("plot() draws one page per call", {
  pages <- function(fit, ...) {
    directory <- tempfile()
    dir.create(directory)
    grDevices::png(file.path(directory, "page%03d.png"))
    result <- plot(fit, ...)
    grDevices::dev.off()
    expect_identical(result, fit)
    length(list.files(directory))
  }
  for (fit in fits) {
    expect_identical(pages(fit), 1L)
    for (which in c("trace", "density", "times")) {
      if (which == "times" && is.null(fit$infection_times)) next
      expect_identical(pages(fit, which = which), 1L, label = which)
    }
  }
  expect_error(plot(fits$one, which = "pairs"), "`which` must be one of")
})

test_that("quantities spanning orders of magnitude get a log axis", {
  spans <- contagium:::spans_magnitudes
  expect_true(spans(matrix(c(1e-20, 1e-5, 1e-10, 1e-3), 2)))
  expect_false(spans(matrix(c(0.5, 2, 1, 3), 2)))
  expect_false(spans(matrix(c(-1, 1000, 1, 3), 2)))
})
