# The labelled engine against posteriors known exactly: a two-case
# outbreak integrated numerically, and the gamma full conditionals of a
# complete history.

# These tests are about single chains, as the engine runs each one.
sir_mcmc <- function(..., chains = 1) {
  contagium::sir_mcmc(..., chains = chains)
}

# The pressure by the double sum over infectives i and all individuals j
# of min(R_i, I_j) - min(I_i, I_j) (never-infected j count R_i - I_i),
# written differently from the engine's event sweep.
# `inf` may be a matrix, one history per row.
pressure_by_pairs <- function(inf, rem, population) {
  inf <- matrix(inf, ncol = length(rem))
  n <- length(rem)
  total <- (population - n) * colSums(rem - t(inf))
  for (i in seq_len(n)) {
    for (j in seq_len(n)) {
      total <- total + pmin(rem[i], inf[, j]) - pmin(inf[, i], inf[, j])
    }
  }
  total
}

# Two cases removed at 0 and 1, N = 3. Both infections come before 0 in
# every possible history (case 1's own removal is at 0, and case 2, if
# infected second, must be infected while case 1 is infectious), so the
# history is possible for all periods d1 > 0, d2 > 1, and each non-index
# infection finds one infective. beta and the rate integrate out in closed
# form; the grid integrates the periods (and the shape).
two_case_posterior <- function(period, priors, h = 0.04, top = 12,
                               shapes = NULL) {
  d1 <- seq(h / 2, top, by = h)
  grid <- expand.grid(d1 = d1, d2 = 1 + d1)
  inf <- cbind(-grid$d1, 1 - grid$d2)
  p <- pressure_by_pairs(inf, c(0, 1), 3)
  b <- priors$infection_rate
  q <- priors$rate
  beta_part <- lgamma(b[1] + 1) - (b[1] + 1) * log(b[2] + p)
  beta_mean <- (b[1] + 1) / (b[2] + p)
  # Grid points on the line where both infections coincide count half to
  # each case, as the midpoint rule needs for an indicator with an edge.
  index_two <- as.numeric(inf[, 2] < inf[, 1]) + 0.5 * (inf[, 2] == inf[, 1])
  sum_d <- grid$d1 + grid$d2
  if (period == "exponential") {
    logw <- beta_part + lgamma(q[1] + 2) - (q[1] + 2) * log(q[2] + sum_d)
    w <- exp(logw - max(logw))
    rate_mean <- (q[1] + 2) / (q[2] + sum_d)
    return(c(beta = sum(w * beta_mean), rate = sum(w * rate_mean),
             index_two = sum(w * index_two)) / sum(w))
  }
  a_prior <- priors$infectious_shape
  log_d <- log(grid$d1) + log(grid$d2)
  acc <- list()
  for (a in shapes) {
    if (period == "gamma") {
      lw <- (a - 1) * log_d - 2 * lgamma(a) + lgamma(q[1] + 2 * a) -
        (q[1] + 2 * a) * log(q[2] + sum_d)
      rate_mean <- (q[1] + 2 * a) / (q[2] + sum_d)
    } else {
      sum_da <- grid$d1^a + grid$d2^a
      lw <- 2 * log(a) + (a - 1) * log_d + lgamma(q[1] + 2) -
        (q[1] + 2) * log(q[2] + sum_da)
      rate_mean <- (q[1] + 2) / (q[2] + sum_da)
    }
    lw <- lw + beta_part + dgamma(a, a_prior[1], a_prior[2], log = TRUE)
    acc[[length(acc) + 1]] <- list(lw = lw, rate = rate_mean, a = a)
  }
  top_lw <- max(vapply(acc, function(x) max(x$lw), 0))
  totals <- c(w = 0, beta = 0, rate = 0, shape = 0, index_two = 0)
  for (x in acc) {
    w <- exp(x$lw - top_lw)
    totals <- totals + c(sum(w), sum(w * beta_mean), sum(w * x$rate),
                         x$a * sum(w), sum(w * index_two))
  }
  totals[-1] / totals[["w"]]
}

# Posterior means of the fit with their Monte Carlo standard errors.
fit_means <- function(fit) {
  draws <- as.matrix(fit$chains)
  index_two <- as.numeric(fit$infection_draws[, 2] < fit$infection_draws[, 1])
  draws <- cbind(draws, index_two = index_two)
  ess <- pmax(coda::effectiveSize(coda::mcmc(draws)), 50)
  list(mean = colMeans(draws), se = apply(draws, 2, stats::sd) / sqrt(ess))
}

test_that("the two-case posterior is the exact one, for each period family", {
  cases <- list(
    list(period = "exponential",
         priors = list(infection_rate = c(3, 2), removal_rate = c(10, 10))),
    list(period = "gamma",
         priors = list(infection_rate = c(3, 2), infectious_scale = c(8, 4),
                       infectious_shape = c(8, 4)),
         shapes = seq(0.05, 7, by = 0.05)),
    list(period = "weibull",
         priors = list(infection_rate = c(3, 2), infectious_scale = c(8, 8),
                       infectious_shape = c(8, 4)),
         shapes = seq(0.05, 7, by = 0.05))
  )
  for (case in cases) {
    priors <- case$priors
    priors$rate <- priors[[if (case$period == "exponential") "removal_rate"
                           else "infectious_scale"]]
    exact <- two_case_posterior(case$period, priors, shapes = case$shapes)
    set.seed(4)
    # Two cases of three individuals: the data say little, and the fit
    # says so.
    expect_warning(
      fit <- sir_mcmc(c(0, 1), 2, period = case$period,
                      priors = case$priors, iterations = 60000,
                      burn_in = 2000, keep_times = TRUE),
      "2 of the 3 individuals were infected")
    m <- fit_means(fit)
    names(exact)[names(exact) == "rate"] <- colnames(fit$chains)[2]
    for (name in names(exact)) {
      expect_lt(abs(m$mean[[name]] - exact[[name]]), 4 * m$se[[name]],
                label = paste(case$period, name, "within 4 MC SE"))
    }
  }
})

test_that("with the history fixed, beta and the rates follow their full conditionals", {
  inf <- c(-1.3, 0.4, -0.2, 1.7, 2.1)
  rem <- c(0, 1.5, 2, 3, 4.5)
  d <- rem - inf
  p <- pressure_by_pairs(inf, rem, 21)
  n <- length(rem)
  fixed <- function(period, priors, ...) {
    set.seed(9)
    sir_mcmc(rem, 20, period = period, priors = priors, iterations = 4000,
             burn_in = 0, update_infection_times = FALSE,
             init = list(infection_times = inf, ...))
  }
  ks <- function(x, cdf, ...) stats::ks.test(x, cdf, ...)$p.value
  fit <- fixed("exponential", list(infection_rate = c(2, 1),
                                   removal_rate = c(3, 2)))
  draws <- as.matrix(fit$chains)
  expect_gt(ks(draws[, "beta"], "pgamma", 2 + n - 1, 1 + p), 0.001)
  expect_gt(ks(draws[, "gamma"], "pgamma", 3 + n, 2 + sum(d)), 0.001)
  expect_equal(fit$infection_times, inf, tolerance = 1e-12)
  # Gamma periods: the shape's density with theta integrated out, on a grid.
  prior <- list(infection_rate = c(2, 1), infectious_scale = c(3, 2),
                infectious_shape = c(2, 1))
  fit <- fixed("gamma", prior, infectious_shape = 1)
  draws <- as.matrix(fit$chains)
  expect_gt(ks(draws[, "beta"], "pgamma", 2 + n - 1, 1 + p), 0.001)
  a <- seq(0.01, 30, by = 0.005)
  logf <- dgamma(a, 2, 1, log = TRUE) + (a - 1) * sum(log(d)) -
    n * lgamma(a) + lgamma(3 + n * a) - (3 + n * a) * log(2 + sum(d))
  w <- exp(logf - max(logf))
  shape_mean <- sum(w * a) / sum(w)
  theta_mean <- sum(w * (3 + n * a) / (2 + sum(d))) / sum(w)
  m <- colMeans(draws)
  se <- apply(draws, 2, stats::sd) / sqrt(coda::effectiveSize(fit$chains))
  expect_lt(abs(m[["shape"]] - shape_mean), 4 * se[["shape"]])
  expect_lt(abs(m[["theta"]] - theta_mean), 4 * se[["theta"]])
})

# Three cases removed at 0, 0.5 and 1.5, N = 4, exponential periods: with
# beta and the rate integrated out, the posterior of the periods is
#   prod_{j not first} c_j (b2 + P)^-(b1 + 2) (q2 + sum d)^-(q1 + 3),
# weighed here by importance sampling from exponential periods. Which
# case is first, and who can infect whom, both vary.
three_case_posterior <- function(priors, draws = 4e5) {
  rem <- c(0, 0.5, 1.5)
  set.seed(17)
  d <- matrix(stats::rexp(3 * draws, 0.6), ncol = 3)
  inf <- -sweep(d, 2, rem, "-")
  counts <- matrix(0, draws, 3)
  for (j in 1:3) {
    for (k in 1:3) {
      counts[, j] <- counts[, j] + (inf[, k] < inf[, j]) - (rem[k] < inf[, j])
    }
  }
  zeros <- rowSums(counts == 0)
  p <- pressure_by_pairs(inf, rem, 4)
  b <- priors$infection_rate
  q <- priors$removal_rate
  logw <- rowSums(log(pmax(counts, 1))) - (b[1] + 2) * log(b[2] + p) -
    (q[1] + 3) * log(q[2] + rowSums(d)) - rowSums(stats::dexp(d, 0.6, log = TRUE))
  logw[zeros != 1] <- -Inf
  w <- exp(logw - max(logw))
  w <- w / sum(w)
  first <- max.col(-inf, ties.method = "first")
  values <- cbind(inf, beta = (b[1] + 2) / (b[2] + p),
                  first_1 = first == 1, first_2 = first == 2)
  list(mean = colSums(w * values),
       se = sqrt(colSums(w^2 * sweep(values, 2, colSums(w * values))^2)))
}

test_that("a three-case posterior is the exact one, the first case changing", {
  priors <- list(infection_rate = c(3, 2), removal_rate = c(10, 10))
  exact <- three_case_posterior(priors)
  # The moves with infectors (used by default from 3000 cases) and with
  # the infectors summed out (below) target the same posterior.
  for (with_infector in c(TRUE, FALSE)) {
    withr::local_options(contagium.infector_moves = with_infector)
    set.seed(8)
    expect_warning(
      fit <- sir_mcmc(c(0, 0.5, 1.5), 3, priors = priors,
                      iterations = 60000, burn_in = 2000, keep_times = TRUE,
                      chains = 1),
      "3 of the 4 individuals were infected")
    inf <- fit$infection_draws
    first <- max.col(-inf, ties.method = "first")
    draws <- cbind(inf, beta = as.matrix(fit$chains)[, "beta"],
                   first_1 = first == 1, first_2 = first == 2)
    ess <- pmax(coda::effectiveSize(coda::mcmc(draws)), 50)
    se <- sqrt(apply(draws, 2, stats::var) / ess + exact$se^2)
    expect_true(all(abs(colMeans(draws) - exact$mean) < 4 * se),
                label = paste(with_infector, round(colMeans(draws), 4),
                              round(exact$mean, 4), collapse = "; "))
    # Both first places are visited often enough for the check to mean it.
    expect_true(all(colMeans(draws)[c("first_1", "first_2")] > 0.05))
  }
})

test_that("the option choosing the moves of the times is checked", {
  withr::local_options(contagium.infector_moves = "yes")
  expect_error(sir_mcmc(abakaliki$removal_day, 119, iterations = 100,
                        chains = 1),
               "contagium.infector_moves")
})

# The same two cases under priors stated on R0, the mean period and the
# coefficient of variation, integrated on grids of the periods, the rate
# (log-spaced) and the shape: each prior density written here from its
# definition (the shape's Jacobian by a finite difference), beta
# integrated out in closed form.
two_case_interpretable <- function(period, priors, rates, shapes = 1,
                                   h = 0.08, top = 12) {
  d1 <- seq(h / 2, top, by = h)
  grid <- expand.grid(d1 = d1, d2 = 1 + d1)
  inf <- cbind(-grid$d1, 1 - grid$d2)
  p <- pressure_by_pairs(inf, c(0, 1), 3)
  index_two <- as.numeric(inf[, 2] < inf[, 1]) + 0.5 * (inf[, 2] == inf[, 1])
  susceptibles <- 2
  mean_of <- function(rate, k) switch(period, exponential = 1 / rate,
    gamma = k / rate, weibull = gamma(1 + 1 / k) * rate^(-1 / k))
  cv_of <- function(k) if (period == "gamma") 1 / sqrt(k) else
    sqrt(gamma(1 + 2 / k) / gamma(1 + 1 / k)^2 - 1)
  log_period <- function(d, rate, k) switch(period,
    exponential = dexp(d, rate, log = TRUE),
    gamma = dgamma(d, k, rate, log = TRUE),
    weibull = dweibull(d, k, rate^(-1 / k), log = TRUE))
  # The rate's density given the shape: the mean (its k-th power for
  # Weibull periods) inverse gamma, times the Jacobian.
  log_rate_prior <- function(rate, k) {
    a <- priors$mean[1]
    s <- priors$mean[2]
    m <- mean_of(rate, k)
    if (period == "weibull") {
      u <- m^k
      return(dgamma(1 / u, a, s^k, log = TRUE) - 2 * log(u) + log(u / rate))
    }
    dgamma(1 / m, a, s, log = TRUE) - 2 * log(m) + log(m / rate)
  }
  log_shape_prior <- function(k) {
    if (period == "exponential") return(0)
    e <- 1e-6 * k
    slope <- abs(cv_of(k + e) - cv_of(k - e)) / (2 * e)
    dlnorm(cv_of(k), priors$cv[1], priors$cv[2], log = TRUE) + log(slope)
  }
  totals <- c(w = 0, beta = 0, rate = 0, shape = 0, index_two = 0)
  parts <- list()
  for (k in shapes) {
    for (rate in rates) {
      m <- mean_of(rate, k)
      b <- if (is.null(priors$R0)) priors$beta else
        c(priors$R0[1], priors$R0[2] * susceptibles * m)
      lw <- b[1] * log(b[2]) + lgamma(b[1] + 1) - lgamma(b[1]) -
        (b[1] + 1) * log(b[2] + p) +
        log_period(grid$d1, rate, k) + log_period(grid$d2, rate, k) +
        log_rate_prior(rate, k) + log(rate) + log_shape_prior(k) +
        (if (length(shapes) > 1) log(k) else 0)
      parts[[length(parts) + 1]] <- list(lw = lw, beta = (b[1] + 1) / (b[2] + p),
                                         rate = rate, k = k)
    }
  }
  top_lw <- max(vapply(parts, function(x) max(x$lw), 0))
  for (x in parts) {
    w <- exp(x$lw - top_lw)
    totals <- totals + c(sum(w), sum(w * x$beta), x$rate * sum(w),
                         x$k * sum(w), sum(w * index_two))
  }
  out <- totals[-1] / totals[["w"]]
  if (period == "exponential") out[names(out) != "shape"] else out
}

test_that("the two-case posterior under priors on R0, the mean period and the CV is the exact one", {
  log_grid <- function(low, high, count) exp(seq(log(low), log(high),
                                                 length.out = count))
  cases <- list(
    list(period = "exponential",
         priors = list(R0 = prior_gamma(4, 2),
                       infectious_mean = prior_inverse_gamma(6, 10)),
         exact = list(R0 = c(4, 2), mean = c(6, 10)),
         rates = log_grid(0.02, 5, 400)),
    list(period = "gamma",
         priors = list(infection_rate = c(3, 2),
                       infectious_mean = prior_inverse_gamma(6, 10),
                       infectious_cv = prior_lognormal(log(0.6), 0.3)),
         exact = list(beta = c(3, 2), mean = c(6, 10), cv = c(log(0.6), 0.3)),
         rates = log_grid(0.02, 20, 50), shapes = log_grid(0.5, 25, 30)),
    list(period = "gamma",
         priors = list(R0 = prior_gamma(4, 2),
                       infectious_mean = prior_inverse_gamma(6, 10),
                       infectious_cv = prior_lognormal(log(0.6), 0.3)),
         exact = list(R0 = c(4, 2), mean = c(6, 10), cv = c(log(0.6), 0.3)),
         rates = log_grid(0.02, 20, 50), shapes = log_grid(0.5, 25, 30)),
    list(period = "weibull",
         priors = list(R0 = prior_gamma(4, 2),
                       infectious_mean = prior_inverse_gamma(6, 10),
                       infectious_cv = prior_lognormal(log(0.6), 0.3)),
         exact = list(R0 = c(4, 2), mean = c(6, 10), cv = c(log(0.6), 0.3)),
         rates = log_grid(1e-4, 5, 50), shapes = log_grid(0.6, 8, 30))
  )
  for (case in cases) {
    exact <- two_case_interpretable(case$period, case$exact, case$rates,
                                    if (is.null(case$shapes)) 1 else
                                      case$shapes)
    expect_warning(
      fit <- sir_mcmc(c(0, 1), 2, period = case$period,
                      priors = case$priors, iterations = 60000,
                      burn_in = 2000, keep_times = TRUE, seed = 4),
      "2 of the 3 individuals were infected")
    m <- fit_means(fit)
    names(exact)[names(exact) == "rate"] <- colnames(fit$chains)[2]
    label <- paste(case$period, paste(names(case$priors), collapse = "+"))
    for (name in names(exact)) {
      expect_lt(abs(m$mean[[name]] - exact[[name]]), 4 * m$se[[name]],
                label = paste(label, name, "within 4 MC SE"))
    }
  }
})

# With the history fixed and a prior on R0 that ties beta to the mean
# period, (beta, rate) follow their joint conditional: beta integrates out
# in closed form, E[beta | rate] = (a + n - 1) / (P + b S m), and a grid
# of the rate (and the shape) does the rest. A tight R0 prior and few
# cases make the moves along R0 carry most of the way.
test_that("with the history fixed, beta and the rate under a prior on R0 follow their joint conditional", {
  inf <- c(-1.3, 0.4, -0.2, 1.7, 2.1)
  rem <- c(0, 1.5, 2, 3, 4.5)
  d <- rem - inf
  susceptibles <- 20
  p <- pressure_by_pairs(inf, rem, susceptibles + 1)
  n <- length(rem)
  log_grid <- function(low, high, count) exp(seq(log(low), log(high),
                                                 length.out = count))
  exact_means <- function(period, R0, mean, cv, rates, shapes) {
    grid <- expand.grid(rate = rates, k = shapes)
    m <- switch(period, exponential = 1 / grid$rate,
                gamma = grid$k / grid$rate,
                weibull = gamma(1 + 1 / grid$k) * grid$rate^(-1 / grid$k))
    b <- R0[2] * susceptibles * m
    log_periods <- vapply(seq_len(nrow(grid)), function(g) {
      k <- grid$k[g]
      r <- grid$rate[g]
      sum(switch(period, exponential = dexp(d, r, log = TRUE),
                 gamma = dgamma(d, k, r, log = TRUE),
                 weibull = dweibull(d, k, r^(-1 / k), log = TRUE)))
    }, 0)
    # The mean's inverse gamma prior as a density of the rate (for Weibull
    # periods the mean's k-th power is inverse gamma), the CV's log-normal
    # as a density of the shape, and the grids' log spacing.
    u <- if (period == "weibull") m^grid$k else m
    s <- if (period == "weibull") mean[2]^grid$k else mean[2]
    log_rate_prior <- dgamma(1 / u, mean[1], s, log = TRUE) - 2 * log(u) +
      log(u / grid$rate)
    cv_of <- function(k) if (period == "gamma") 1 / sqrt(k) else
      sqrt(gamma(1 + 2 / k) / gamma(1 + 1 / k)^2 - 1)
    log_shape_prior <- if (period == "exponential") 0 else {
      e <- 1e-6 * grid$k
      dlnorm(cv_of(grid$k), cv[1], cv[2], log = TRUE) +
        log(abs(cv_of(grid$k + e) - cv_of(grid$k - e)) / (2 * e)) +
        log(grid$k)
    }
    lw <- R0[1] * log(b) - (R0[1] + n - 1) * log(b + p) + log_periods +
      log_rate_prior + log(grid$rate) + log_shape_prior
    w <- exp(lw - max(lw))
    w <- w / sum(w)
    beta <- (R0[1] + n - 1) / (b + p)
    out <- c(beta = sum(w * beta), rate = sum(w * grid$rate),
             shape = sum(w * grid$k), R0 = sum(w * beta * susceptibles * m))
    if (period == "exponential") out[names(out) != "shape"] else out
  }
  cases <- list(
    list(period = "exponential", rates = log_grid(0.01, 10, 4000),
         shapes = 1),
    list(period = "gamma", rates = log_grid(0.01, 60, 300),
         shapes = log_grid(0.3, 30, 120)),
    list(period = "weibull", rates = log_grid(1e-4, 20, 300),
         shapes = log_grid(0.4, 8, 120))
  )
  R0 <- c(40, 10)
  mean <- c(3, 4)
  cv <- c(log(0.5), 0.4)
  for (case in cases) {
    exact <- exact_means(case$period, R0, mean, cv, case$rates, case$shapes)
    priors <- list(R0 = prior_gamma(R0[1], R0[2]),
                   infectious_mean = prior_inverse_gamma(mean[1], mean[2]))
    if (case$period != "exponential") {
      priors$infectious_cv <- prior_lognormal(cv[1], cv[2])
    }
    set.seed(11)
    fit <- sir_mcmc(rem, susceptibles, period = case$period, priors = priors,
                    iterations = 20000, burn_in = 500,
                    update_infection_times = FALSE,
                    init = c(list(infection_times = inf),
                             if (case$period != "exponential")
                               list(infectious_shape = 2)))
    draws <- as.matrix(fit$chains)
    draws <- cbind(draws, R0 = draws[, "beta"] * susceptibles *
                     fit$mean_period(draws))
    ess <- pmax(coda::effectiveSize(coda::mcmc(draws)), 50)
    se <- apply(draws, 2, stats::sd) / sqrt(ess)
    names(exact)[names(exact) == "rate"] <- colnames(fit$chains)[2]
    for (name in names(exact)) {
      expect_lt(abs(mean(draws[, name]) - exact[[name]]), 4 * se[[name]],
                label = paste(case$period, name, "within 4 MC SE"))
    }
  }
})
