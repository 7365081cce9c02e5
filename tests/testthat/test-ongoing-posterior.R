# Outbreaks observed until a time before their end: the likelihood against
# a plain-R one, and the sampler against posteriors of tiny outbreaks
# summed over the number of unremoved cases and integrated over the times
# (and the parameters) by importance sampling written apart from the
# engine.

sir_mcmc <- function(..., chains = 1) {
  contagium::sir_mcmc(..., chains = chains)
}

period_code <- c(exponential = 0L, gamma = 1L, weibull = 2L)

test_that("the likelihood up to the observation end is the plain-R one", {
  cases <- list(
    list(period = "exponential", inf = c(-1, 0.5), rem = c(0, 1),
         unremoved = numeric(), until = 2, N = 3, p = c(0.7, 1.3, 1)),
    list(period = "exponential", inf = c(-1, 0.5), rem = c(0, 1),
         unremoved = 1.5, until = 2, N = 3, p = c(0.7, 1.3, 1)),
    list(period = "gamma", inf = c(-1, -0.2, 0.5), rem = c(0, 1, 1),
         unremoved = c(0.9, 1.7), until = 1.8, N = 10, p = c(0.2, 2, 1.7)),
    list(period = "weibull", inf = c(-2, -1), rem = c(0, 3),
         unremoved = c(-1.5, 2.5, 0.1), until = 3, N = 6, p = c(0.4, 0.8, 2.5)),
    # the index case still infectious at the end
    list(period = "gamma", inf = c(0.3, 1), rem = c(2, 3),
         unremoved = 0, until = 4, N = 5, p = c(0.5, 1.5, 0.7)),
    # an unremoved infection that finds no infective
    list(period = "exponential", inf = c(-1, -0.5), rem = c(0, 1.2),
         unremoved = 1.5, until = 3, N = 3, p = c(0.7, 1.3, 1)),
    # more cases than the population holds
    list(period = "exponential", inf = c(-1, 0.5), rem = c(0, 1),
         unremoved = c(1.2, 1.9), until = 2, N = 3, p = c(0.7, 1.3, 1))
  )
  for (x in cases) {
    if (length(x$unremoved) + length(x$rem) > x$N) {
      expect_error(contagium:::ongoing_terms(x$inf, x$rem, x$unremoved,
                                             x$until, x$N, x$p,
                                             period_code[[x$period]]),
                   "more cases than the population")
      next
    }
    native <- contagium:::ongoing_terms(x$inf, x$rem, x$unremoved, x$until,
                                        x$N, x$p, period_code[[x$period]])
    plain <- ongoing_loglik_r(matrix(x$inf, 1), x$rem, x$unremoved, x$until,
                              x$N, x$period, x$p[1], x$p[2:3])
    expect_equal(native$log_likelihood, plain, tolerance = 1e-10,
                 info = paste(x$period, x$N, length(x$unremoved)))
  }
})

# The fit's estimates of the same, with Monte Carlo standard errors from
# the effective sample sizes.
fit_summary <- function(fit, until, max_m) {
  d <- as.matrix(fit$chains)
  m <- d[, "unremoved"]
  elapsed <- vapply(fit$unremoved_draws, function(u) sum(until - u), 0)
  i1 <- fit$infection_draws[, 1]
  x <- cbind(m = m, i1 = i1, elapsed = elapsed,
             vapply(0:max_m, function(k) as.numeric(m == k),
                    numeric(length(m))))
  colnames(x)[-(1:3)] <- paste0("p", 0:max_m)
  ess <- pmax(coda::effectiveSize(x), 1)
  list(mean = colMeans(x), se = apply(x, 2, stats::sd) / sqrt(ess))
}

tight <- function(x) prior_gamma(1e6, 1e6 / x)

test_that("at fixed parameters, the number of unremoved cases and their times match an independent integration", {
  # The parameters are held by priors far narrower than the posterior of
  # the times, started at their values.
  cases <- list(
    list(period = "exponential", N = 3, beta = 0.8, p = c(1.2, 1),
         until = 2, mean = 1 / 1.2),
    list(period = "gamma", N = 3, beta = 0.8, p = c(2.4, 2),
         until = 2, mean = 2 / 2.4),
    list(period = "weibull", N = 3, beta = 1, p = c(1.2, 1.5),
         until = 1.5, mean = gamma(1 + 1 / 1.5) / 1.2^(1 / 1.5)),
    # up to two unremoved cases: the binomial choice of them matters
    list(period = "exponential", N = 4, beta = 0.6, p = c(2, 1),
         until = 1.5, mean = 0.5),
    list(period = "gamma", N = 5, beta = 0.4, p = c(3, 1.5),
         until = 1.2, mean = 0.5)
  )
  rem <- c(0, 1)
  set.seed(7)
  for (x in cases) {
    max_m <- x$N - length(rem)
    exact <- ongoing_importance_posterior(
      rem, x$until, x$N, x$period, x$beta, x$p, x$mean, max_m, 2e5,
      function(inf, e) cbind(m = ncol(e), i1 = inf[, 1], elapsed = rowSums(e)))
    rate_name <- if (x$period == "exponential") "removal_rate" else
      "infectious_scale"
    priors <- list(infection_rate = tight(x$beta))
    priors[[rate_name]] <- tight(x$p[1])
    init <- list(infection_rate = x$beta)
    init[[rate_name]] <- x$p[1]
    if (x$period != "exponential") {
      priors$infectious_shape <- tight(x$p[2])
      init$infectious_shape <- x$p[2]
    }
    fit <- suppressWarnings(sir_mcmc(
      rem, susceptibles = x$N - 1, period = x$period,
      observed_until = x$until, iterations = 60000, burn_in = 1000,
      keep_times = TRUE, seed = 11, priors = priors, init = init))
    got <- fit_summary(fit, x$until, max_m)
    for (name in names(exact$mean)) {
      expect_lt(abs(got$mean[[name]] - exact$mean[[name]]),
                4 * sqrt(got$se[[name]]^2 + exact$se[[name]]^2),
                label = paste(x$period, x$N, name))
    }
  }
})

test_that("with beta and the removal rate sampled too, the posterior matches an independent integration", {
  # Importance sampling with beta and the rate drawn from their priors,
  # the periods given the rate from their distribution and an unremoved
  # case's elapsed period from the density of an elapsed exponential
  # period (exponential with the same rate); m is 0 or 1, each with
  # probability 1/2. The weight is then beta^(n + m - 1) times the counts,
  # exp(-beta P) and, for m = 1, the mean period (S(e) / q(e)).
  rem <- c(0, 1)
  until <- 2
  N <- 3
  a <- c(2, 2)    # beta ~ Gamma(2, 2)
  g <- c(10, 10)  # removal rate ~ Gamma(10, 10)
  set.seed(8)
  draws <- 4e5
  weights <- values <- NULL
  for (m in 0:1) {
    beta <- rgamma(draws, a[1], a[2])
    gamma <- rgamma(draws, g[1], g[2])
    inf <- cbind(-rexp(draws, gamma), 1 - rexp(draws, gamma))
    e <- matrix(rexp(m * draws, gamma), draws)
    h <- cbind(inf, until - e)
    all_rem <- c(rem, rep(until, m))
    counts <- ongoing_counts(h, all_rem)
    pressure <- ongoing_pressure(h, all_rem, N)
    lw <- lchoose(N - 2, m) + (1 + m) * log(beta) + counts$log_counts -
      beta * pressure - m * log(gamma)
    lw[counts$zeros != 1] <- -Inf
    weights <- c(weights, exp(lw))
    values <- rbind(values, cbind(m = m, beta = beta, gamma = gamma))
  }
  total <- sum(weights)
  exact <- colSums(weights * values) / total
  exact_se <- sqrt(colSums(weights^2 * sweep(values, 2, exact)^2)) / total
  fit <- suppressWarnings(sir_mcmc(
    rem, susceptibles = N - 1, observed_until = until, iterations = 100000,
    burn_in = 1000, seed = 5,
    priors = list(infection_rate = prior_gamma(a[1], a[2]),
                  removal_rate = prior_gamma(g[1], g[2]))))
  d <- as.matrix(fit$chains)
  x <- cbind(m = d[, "unremoved"], beta = d[, "beta"], gamma = d[, "gamma"])
  se <- apply(x, 2, stats::sd) / sqrt(coda::effectiveSize(x))
  for (name in colnames(x)) {
    expect_lt(abs(mean(x[, name]) - exact[[name]]),
              4 * sqrt(se[[name]]^2 + exact_se[[name]]^2), label = name)
  }
})

test_that("with the times held, the period's parameters follow their posterior, unremoved survivals included", {
  # Fixed infection times of removed and unremoved cases: the rate and
  # shape's posterior is two-dimensional, summed on a grid.
  removals <- c(0, 1, 1.5, 2.5, 3)
  infections <- c(-1.2, -0.4, 0.1, 0.3, 1.8)
  unremoved <- c(1.1, 2.2, 3.1)
  until <- 3.5
  d <- removals - infections
  e <- until - unremoved
  rate_prior <- c(4, 2)
  shape_prior <- c(6, 3)
  cases <- list(
    gamma = function(rate, shape) {
      sum(dgamma(d, shape, rate, log = TRUE)) +
        sum(pgamma(e, shape, rate, lower.tail = FALSE, log.p = TRUE))
    },
    weibull = function(rate, shape) {
      sum(log(shape) + log(rate) + (shape - 1) * log(d) - rate * d^shape) -
        sum(rate * e^shape)
    })
  rates <- seq(0.005, 6, by = 0.01)
  shapes <- seq(0.005, 8, by = 0.01)
  for (period in names(cases)) {
    lp <- outer(rates, shapes, Vectorize(cases[[period]])) +
      outer(dgamma(rates, rate_prior[1], rate_prior[2], log = TRUE),
            dgamma(shapes, shape_prior[1], shape_prior[2], log = TRUE), `+`)
    w <- exp(lp - max(lp))
    w <- w / sum(w)
    exact <- c(rate = sum(w * rates), shape = sum(t(w) * shapes))
    fit <- suppressWarnings(sir_mcmc(
      removals, susceptibles = 20, period = period, observed_until = until,
      update_infection_times = FALSE, iterations = 40000, burn_in = 1000,
      seed = 3,
      init = list(infection_times = infections, unremoved_times = unremoved),
      priors = list(infection_rate = prior_gamma(1, 1),
                    infectious_scale = prior_gamma(rate_prior[1],
                                                   rate_prior[2]),
                    infectious_shape = prior_gamma(shape_prior[1],
                                                   shape_prior[2]))))
    draws <- as.matrix(fit$chains)
    expect_true(all(draws[, "unremoved"] == 3))
    x <- cbind(rate = draws[, "theta"], shape = draws[, "shape"])
    se <- apply(x, 2, stats::sd) / sqrt(coda::effectiveSize(x))
    for (name in names(exact)) {
      expect_lt(abs(mean(x[, name]) - exact[[name]]), 4 * se[[name]] + 0.002,
                label = paste(period, name))
    }
  }
})

test_that("with gamma periods, the rate, shape, times and unremoved cases sampled together match an independent integration", {
  # beta held; the rate and shape drawn from their priors, the periods
  # from their distribution and an unremoved case's elapsed period from
  # the density of an elapsed gamma period (U times a Gamma(shape + 1,
  # rate) draw); m uniform on 0 .. 2. The weight is beta^(n + m - 1) times
  # the counts, exp(-beta P) and the mean period to the power m.
  rem <- c(0, 1)
  until <- 2
  N <- 4
  beta <- 0.7
  rp <- c(8, 4)
  sp <- c(6, 3)
  set.seed(11)
  draws <- 4e5
  weights <- values <- NULL
  for (m in 0:2) {
    rate <- rgamma(draws, rp[1], rp[2])
    shape <- rgamma(draws, sp[1], sp[2])
    inf <- cbind(-rgamma(draws, shape, rate), 1 - rgamma(draws, shape, rate))
    e <- matrix(runif(m * draws) * rgamma(m * draws, shape + 1, rate), draws)
    h <- cbind(inf, until - e)
    all_rem <- c(rem, rep(until, m))
    counts <- ongoing_counts(h, all_rem)
    pressure <- ongoing_pressure(h, all_rem, N)
    lw <- lchoose(N - 2, m) + (1 + m) * log(beta) + counts$log_counts -
      beta * pressure + m * log(shape / rate)
    lw[counts$zeros != 1] <- -Inf
    weights <- c(weights, exp(lw))
    values <- rbind(values, cbind(m = m, rate = rate, shape = shape))
  }
  total <- sum(weights)
  exact <- colSums(weights * values) / total
  exact_se <- sqrt(colSums(weights^2 * sweep(values, 2, exact)^2)) / total
  fit <- suppressWarnings(sir_mcmc(
    rem, susceptibles = N - 1, period = "gamma", observed_until = until,
    iterations = 100000, burn_in = 1000, seed = 5,
    init = list(infection_rate = beta),
    priors = list(infection_rate = tight(beta),
                  infectious_scale = prior_gamma(rp[1], rp[2]),
                  infectious_shape = prior_gamma(sp[1], sp[2]))))
  d <- as.matrix(fit$chains)
  x <- cbind(m = d[, "unremoved"], rate = d[, "theta"], shape = d[, "shape"])
  se <- apply(x, 2, stats::sd) / sqrt(coda::effectiveSize(x))
  for (name in colnames(x)) {
    expect_lt(abs(mean(x[, name]) - exact[[name]]),
              4 * sqrt(se[[name]]^2 + exact_se[[name]]^2), label = name)
  }
})
