# The layered SEIR model: its likelihood against a plain-R event sweep
# (helper-groups.R),
# the running terms against a fresh evaluation, and its results. Its
# posterior on a three-case outbreak is in test-groups.R, beside the SIR
# one it shares a grid with.

test_that("the layered SEIR log-likelihood is the event sweep's", {
  set.seed(12)
  for (h in list(list(n = 6, N = 9, layers = 1), list(n = 9, N = 13, layers = 2))) {
    rem <- sort(runif(h$n, 0, 10))
    onset <- rem - rexp(h$n, 0.5)
    inf <- onset - rexp(h$n, 1)
    groups <- as.data.frame(lapply(seq_len(h$layers), function(l) {
      sample(letters[1:(l + 1)], h$N, replace = TRUE)
    }))
    beta <- rexp(h$layers + 1, 5)
    got <- contagium:::grouped_seir_terms(inf, onset, rem, h$N,
                                          native_layers(groups, h$n), beta,
                                          0.5, 1, 0L, c(0, 1, 1, 1))
    expect_equal(got$log_likelihood,
                 sweep_loglik(inf, rem, as.matrix(groups), beta, 0.5,
                              onset = onset, latent_rate = 1),
                 tolerance = 1e-10)
  }
})

test_that("the layered SEIR running terms stay those of a fresh evaluation", {
  set.seed(3)
  epi <- simulate_seir(29, beta = 0.012, latent = latent_exponential(mean = 1),
                       rate = 0.4, min_cases = 12)
  n <- length(epi$removal_times)
  groups <- data.frame(house = rep(1:10, each = 3),
                       class = rep(c("a", "b", "c"), 10))
  removals <- c(epi$removal_times, rep(NA, 30 - n))
  cases <- list(
    list(latent = latent_exponential(), period = "exponential", code = 0),
    list(latent = latent_fixed(1), period = "gamma", code = 3),
    list(latent = latent_gamma(), period = "weibull", code = 1)
  )
  for (k in seq_along(cases)) {
    case <- cases[[k]]
    fit <- suppressWarnings(seir_mcmc(removals, latent = case$latent,
                                      period = case$period, groups = groups,
                                      chains = 1, iterations = 57,
                                      burn_in = 56, seed = k))
    s <- fit$final_state
    period <- c(exponential = 0L, gamma = 1L, weibull = 2L)[[case$period]]
    rate <- if (case$period == "exponential") s$removal_rate else
      s$infectious_scale
    shape <- if (case$period == "exponential") 1 else s$infectious_shape
    # family code, rate, shape and length (1 for latent_fixed(1))
    latent <- c(case$code,
                if (is.null(s$latent_rate)) 1 else s$latent_rate,
                if (is.null(s$latent_shape)) 1 else s$latent_shape, 1)
    again <- contagium:::grouped_seir_terms(
      s$infection_times, s$latency_times, epi$removal_times, 30,
      native_layers(groups, n),
      c(s$infection_rate, s$infection_rate_house, s$infection_rate_class),
      rate, shape, period, latent)
    expect_equal(unname(fit$log_likelihood[length(fit$log_likelihood)]),
                 again$log_likelihood, tolerance = 1e-9, info = case$period)
  }
})

test_that("layered SEIR fits report the layers and continue", {
  h <- hagelloch
  class <- ifelse(h$class == "preschool", paste0("home", h$case), h$class)
  fit <- suppressWarnings(
    seir_mcmc(h$removal_day, 187, latent = latent_fixed(10),
              groups = data.frame(house = h$house, class = class),
              iterations = 300, chains = 2, seed = 1))
  s <- summary(fit)
  expect_true(all(c("beta_house", "R_class", "share_house", "mean_period")
                  %in% rownames(s)))
  longer <- suppressWarnings(update(fit, iterations = 100))
  expect_equal(as.matrix(longer$chains[[1]])[1:270, ],
               as.matrix(fit$chains[[1]]), ignore_attr = TRUE)
  sims <- simulate(fit, nsim = 5, seed = 2)
  expect_equal(sims$latency - sims$infection, rep(10, nrow(sims)))
  expect_error(seir_mcmc(h$removal_day, 187, engine = "ordered",
                         groups = data.frame(house = h$house)),
               "`groups` applies to engine = \"labelled\" only")
  expect_error(seir_mcmc(h$removal_day, 187, groups = data.frame(house = h$house),
                         onset = h$prodrome_day),
               "`onset` is not available with `groups` yet")
})
