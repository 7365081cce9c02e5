# The labelled SEIR engine through seir_mcmc(): its kept log-likelihood
# against a from-scratch evaluation, exact posteriors of tiny outbreaks,
# the fit it returns, and its errors.

# These tests are about single chains, as the engine runs each one.
seir_mcmc <- function(..., chains = 1) {
  contagium::seir_mcmc(..., chains = chains)
}

small_outbreak <- function(latent, period = "exponential", seed = 3) {
  set.seed(seed)
  simulate_seir(40, beta = 0.06, latent = latent, period = period,
                rate = if (period == "weibull") 0.3 else 0.5,
                shape = 2, min_cases = 15)
}

test_that("the kept log-likelihood equals a from-scratch evaluation", {
  grid <- list(
    list(latent = latent_exponential(), period = "exponential"),
    list(latent = latent_exponential(mean = 1.5), period = "gamma"),
    list(latent = latent_fixed(1), period = "weibull"),
    list(latent = latent_gamma(), period = "exponential"),
    list(latent = latent_gamma(), period = "weibull")
  )
  for (case in grid) {
    truth <- if (is.null(case$latent$mean)) latent_exponential(mean = 1.5)
             else case$latent
    epi <- small_outbreak(truth, case$period)
    # 1,500 sweeps of about 30 cases, two moves per case. The running
    # terms are refreshed from scratch every 100 sweeps and whenever a
    # scale move is accepted, so draws are kept off that grid: about 60
    # single-case moves since the last refresh at the least.
    fit <- seir_mcmc(epi$removal_times, 40, latent = case$latent,
                     period = case$period, iterations = 1500, burn_in = 0,
                     thin = 97, keep_times = TRUE, seed = 9)
    draws <- as.matrix(fit$chains)
    for (k in seq_len(nrow(draws))) {
      p <- draws[k, ]
      latent <- if (!is.null(case$latent$mean)) case$latent else
        if (case$latent$family == "gamma")
          latent_gamma(p[["latent_shape"]], p[["delta"]]) else
          latent_exponential(mean = 1 / p[["delta"]])
      rate <- if (case$period == "exponential") p[["gamma"]] else p[["theta"]]
      shape <- if (case$period == "exponential") 1 else p[["shape"]]
      expected <- labelled_seir_loglik(
        fit$infection_draws[k, ], fit$latency_draws[k, ], epi$removal_times,
        40, p[["beta"]], gamma = rate, latent = latent, period = case$period,
        shape = shape)
      expect_equal(fit$log_likelihood[k], expected, tolerance = 1e-9,
                   info = paste(format(case$latent), case$period, k))
    }
    expect_gt(fit$acceptance_rate, 0.01)
  }
})

test_that("the event index keeps its terms through thousands of moves", {
  set.seed(8)
  epi <- simulate_seir(150, beta = 0.02, latent = latent_exponential(mean = 1),
                       rate = 0.5, min_cases = 80)
  check <- .Call(C_labelledMovesCheckSEIR, epi$infection_times,
                 epi$latency_times, epi$removal_times, 151, 6L, 2000L, 1)
  # Relative differences of the pressure and of the sum of log counts,
  # zero counts, moves kept (many) and the worst count per batch.
  expect_true(all(check[, 1] < 1e-9))
  expect_true(all(check[, 2] < 1e-9))
  expect_true(all(check[, 3] == 0))
  expect_true(all(check[, 4] > 200))
  expect_true(all(check[, 5] == 0))
})

seir_infector_moves_check <- function(infection, onset, removal, population,
                                      batches = 10, moves = 500, scale = 1) {
  out <- .Call("labelledSeirInfectorMovesCheck", as.double(infection),
               as.double(onset), as.double(removal), as.double(population),
               as.integer(batches), as.integer(moves), as.double(scale),
               PACKAGE = "contagium")
  colnames(out) <- c("pressure_change", "infectious", "broken", "applied",
                     "pressure", "irreversible")
  out
}

test_that("SEIR moves with infectors match from-scratch terms and stay reversible", {
  set.seed(8)
  epi <- simulate_seir(150, beta = 0.02, latent = latent_exponential(mean = 1),
                       rate = 0.5, min_cases = 80)
  fixtures <- list(
    two_cases = list(c(-2, -1), c(-1.5, -0.2), c(0, 1), 3, 1),
    tied_removals = list(c(-4, -3, -2.5, -1), c(-3.5, -2.8, -1, -0.5),
                         c(0, 0, 0, 2), 6, 1),
    # long periods: the index case changes often
    long_periods = list(c(-2, -1, -0.5), c(-1.5, -0.7, -0.2), c(0, 1, 2), 5,
                        3),
    simulated = list(epi$infection_times, epi$latency_times,
                     epi$removal_times, 151, 1)
  )
  for (name in names(fixtures)) {
    f <- fixtures[[name]]
    set.seed(2)
    out <- seir_infector_moves_check(f[[1]], f[[2]], f[[3]], f[[4]],
                                     scale = f[[5]])
    expect_lt(max(out[, "pressure_change"]), 1e-9, label = name)
    expect_lt(max(out[, "pressure"]), 1e-9, label = name)
    expect_true(all(out[, "infectious"] == 0), label = name)
    expect_true(all(out[, "broken"] == 0), label = name)
    expect_true(all(out[, "irreversible"] == 0), label = name)
    expect_gt(sum(out[, "applied"]), 1000, label = name)
  }
  # An impossible start is refused, not moved.
  expect_error(seir_infector_moves_check(c(-2, 0.5), c(-1.5, 0.7), c(0, 1), 3),
               "no infectious case")
})

# Two cases removed at 0 and 1.5 among N = 4, as (n x 2) matrices of
# their onsets and infections: whether each history is possible (the later
# infection finds the earlier case infectious) and its infection pressure
# (the two cases on each other while infectious, and on the N - 2 never
# infected).
two_case_terms <- function(removal, onset, infection, population) {
  first <- ifelse(infection[, 1] <= infection[, 2], 1, 2)
  pick <- function(x, k) x[cbind(seq_len(nrow(x)), k)]
  later <- pick(infection, 3 - first)
  possible <- pick(onset, first) < later & later <= removal[first]
  pressure <- 0
  for (i in 1:2) {
    for (k in 1:2) {
      pressure <- pressure + pmin(removal[i], infection[, k]) -
        pmin(onset[, i], infection[, k])
    }
    pressure <- pressure + (population - 2) * (removal[i] - onset[, i])
  }
  list(possible = possible, pressure = pressure)
}

# With a fixed latent period of 0.5 and exponential infectious periods the
# history is (D1, D2), and with beta ~ Gamma(2, 4) and gamma ~ Gamma(3, 3)
# integrated out its posterior density is, where the history is possible,
#   (4 + P)^-(2 + 1) (3 + D1 + D2)^-(3 + 2),
# (the count of the one non-index infection is 1). A grid gives its means.
two_case_posterior <- function(removal, m, population, grid) {
  d <- expand.grid(d1 = grid, d2 = grid)
  onset <- cbind(removal[1] - d$d1, removal[2] - d$d2)
  terms <- two_case_terms(removal, onset, onset - m, population)
  pressure <- terms$pressure
  weight <- ifelse(terms$possible,
                   (4 + pressure)^-3 * (3 + d$d1 + d$d2)^-5, 0)
  weight <- weight / sum(weight)
  c(d1 = sum(weight * d$d1), d2 = sum(weight * d$d2),
    beta = sum(weight * 3 / (4 + pressure)))
}

test_that("two-case posterior means match numerical integration", {
  removal <- c(0, 1.5)
  exact <- two_case_posterior(removal, 0.5, 4,
                              grid = seq(0.0025, 12, by = 0.005))
  fit <- seir_mcmc(removal, 3, latent = latent_fixed(0.5),
                   priors = list(infection_rate = c(2, 4),
                                 removal_rate = c(3, 3)),
                   iterations = 60000, burn_in = 1000, keep_times = TRUE,
                   seed = 4)
  d <- cbind(d1 = removal[1] - fit$latency_draws[, 1],
             d2 = removal[2] - fit$latency_draws[, 2],
             beta = as.matrix(fit$chains)[, "beta"])
  se <- apply(d, 2, sd) / sqrt(coda::effectiveSize(coda::mcmc(d)))
  expect_true(all(abs(colMeans(d) - exact) < 4 * se),
              info = paste(signif(colMeans(d), 4), signif(exact, 4),
                           signif(se, 2), collapse = "; "))
})

# The same two cases with exponential latent periods of known mean 0.5:
# the history is (L1, D1, L2, D2), four dimensions, so its posterior means
# come from importance sampling. L is drawn from its own law and D from a
# Lomax law (density 1.5 (1 + D / 2)^-4, heavier-tailed than the target),
# weighted by the rest of the posterior density with beta and gamma
# integrated out, as above.
two_case_latent_posterior <- function(removal, delta, population, draws) {
  l <- matrix(stats::rexp(2 * draws, delta), ncol = 2)
  d <- lomax_pairs(draws)
  onset <- removal[col(d)] - d
  terms <- two_case_terms(removal, onset, onset - l, population)
  proposal <- lomax_density(d[, 1]) * lomax_density(d[, 2])
  w <- ifelse(terms$possible, (4 + terms$pressure)^-3 *
                (3 + d[, 1] + d[, 2])^-5 / proposal, 0)
  x <- cbind(d1 = d[, 1], d2 = d[, 2], l1 = l[, 1], l2 = l[, 2],
             beta = 3 / (4 + terms$pressure))
  weighted_means(w, x)
}

# Draws of (n x 2) periods from the Lomax law of density
# 1.5 (1 + x / 2)^-4, heavier-tailed than the periods' posteriors.
lomax_pairs <- function(draws) {
  matrix(2 * (stats::runif(2 * draws)^(-1 / 3) - 1), ncol = 2)
}
lomax_density <- function(x) 1.5 * (1 + x / 2)^-4

# Self-normalised importance sampling means of the columns of x, with
# their Monte Carlo errors.
weighted_means <- function(w, x) {
  w <- w / sum(w)
  mean <- colSums(w * x)
  se <- sqrt(colSums(w^2 * sweep(x, 2, mean)^2))
  list(mean = mean, se = se)
}

# The chains' means of the two cases' periods and of the rates that
# `exact` (from the importance samplers above) holds agree with it within
# four standard errors of the difference.
expect_two_case_means <- function(fit, removal, exact) {
  lat <- fit$latency_draws
  rates <- setdiff(names(exact$mean), c("d1", "d2", "l1", "l2"))
  d <- cbind(d1 = removal[1] - lat[, 1], d2 = removal[2] - lat[, 2],
             l1 = lat[, 1] - fit$infection_draws[, 1],
             l2 = lat[, 2] - fit$infection_draws[, 2],
             as.matrix(fit$chains)[, rates, drop = FALSE])
  se <- apply(d, 2, sd) / sqrt(coda::effectiveSize(coda::mcmc(d)))
  z <- (colMeans(d) - exact$mean) / sqrt(se^2 + exact$se^2)
  expect_true(all(abs(z) < 4), info = paste(names(z), signif(z, 3),
                                            collapse = "; "))
}

test_that("two-case posterior means with latent periods match importance sampling", {
  removal <- c(0, 1.5)
  set.seed(1)
  exact <- two_case_latent_posterior(removal, 2, 4, 1e6)
  fit <- seir_mcmc(removal, 3, latent = latent_exponential(mean = 0.5),
                   priors = list(infection_rate = c(2, 4),
                                 removal_rate = c(3, 3)),
                   iterations = 60000, burn_in = 1000, keep_times = TRUE,
                   seed = 4)
  expect_two_case_means(fit, removal, exact)
  # Every kind of move had its say.
  expect_true(all(fit$moves["accepted", 1:5] > 1000))
})

# Both rates estimated: the latent periods are drawn from a Lomax law too,
# and delta ~ Gamma(4, 2) is integrated out like gamma, (2 + l1 + l2)^-6.
# The trade moves then carry the rates along the ridge between latent and
# infectious time; their errors would show in the latent means.
two_case_free_latent_posterior <- function(removal, population, draws) {
  l <- lomax_pairs(draws)
  d <- lomax_pairs(draws)
  onset <- removal[col(d)] - d
  terms <- two_case_terms(removal, onset, onset - l, population)
  proposal <- lomax_density(d[, 1]) * lomax_density(d[, 2]) *
    lomax_density(l[, 1]) * lomax_density(l[, 2])
  w <- ifelse(terms$possible, (4 + terms$pressure)^-3 *
                (3 + d[, 1] + d[, 2])^-5 * (2 + l[, 1] + l[, 2])^-6 /
                proposal, 0)
  # The rates by their conditional means given the periods.
  x <- cbind(d1 = d[, 1], d2 = d[, 2], l1 = l[, 1], l2 = l[, 2],
             beta = 3 / (4 + terms$pressure),
             delta = 6 / (2 + l[, 1] + l[, 2]),
             gamma = 5 / (3 + d[, 1] + d[, 2]))
  weighted_means(w, x)
}

test_that("two-case posterior means with the latent rate estimated match importance sampling", {
  removal <- c(0, 1.5)
  set.seed(2)
  exact <- two_case_free_latent_posterior(removal, 4, 2e6)
  fit <- seir_mcmc(removal, 3, latent = latent_exponential(),
                   priors = list(infection_rate = c(2, 4),
                                 removal_rate = c(3, 3),
                                 latent_rate = c(4, 2)),
                   iterations = 60000, burn_in = 1000, keep_times = TRUE,
                   seed = 4)
  expect_two_case_means(fit, removal, exact)
  expect_gt(fit$moves["accepted", "trade"], 1000)
})

# Three cases removed at `rem` among N = 5, exponential latent
# periods of known mean 0.5, beta ~ Gamma(2, 4) and gamma ~ Gamma(3, 3)
# integrated out: where the history is possible the posterior density of
# the periods is
#   prod_{j not first} c_j (4 + P)^-(2 + 2) (3 + sum D)^-(3 + 3) prod f_L(L_j),
# weighed here by importance sampling (L from its own law, D from the
# Lomax law). Removals close together leave two possible infectors often,
# so the infectors' choices weigh; which case is first varies too.
three_case_seir_posterior <- function(rem, draws) {
  population <- 5
  l <- matrix(stats::rexp(3 * draws, 2), ncol = 3)
  d <- matrix(2 * (stats::runif(3 * draws)^(-1 / 3) - 1), ncol = 3)
  ons <- -sweep(d, 2, rem, "-")
  inf <- ons - l
  counts <- matrix(0, draws, 3)
  pressure <- 0
  for (j in 1:3) {
    for (k in 1:3) {
      counts[, j] <- counts[, j] + (ons[, k] < inf[, j]) - (rem[k] < inf[, j])
      pressure <- pressure + pmin(rem[j], inf[, k]) - pmin(ons[, j], inf[, k])
    }
    pressure <- pressure + (population - 3) * (rem[j] - ons[, j])
  }
  possible <- rowSums(counts == 0) == 1
  proposal <- rowSums(log(1.5 * (1 + d / 2)^-4))
  log_w <- rowSums(log(pmax(counts, 1))) - 4 * log(4 + pressure) -
    6 * log(3 + rowSums(d)) - proposal
  w <- ifelse(possible, exp(log_w - max(log_w[possible])), 0)
  first <- max.col(-inf, ties.method = "first")
  x <- cbind(d1 = d[, 1], d2 = d[, 2], d3 = d[, 3], l1 = l[, 1],
             l2 = l[, 2], l3 = l[, 3], beta = 4 / (4 + pressure),
             first_1 = first == 1, first_2 = first == 2)
  weighted_means(w, x)
}

test_that("a three-case SEIR posterior is the exact one, with and without infectors", {
  removal <- c(0, 0.3, 0.6)
  set.seed(5)
  exact <- three_case_seir_posterior(removal, 2e6)
  for (with_infector in c(TRUE, FALSE)) {
    withr::local_options(contagium.infector_moves = with_infector)
    fit <- seir_mcmc(removal, 4, latent = latent_exponential(mean = 0.5),
                     priors = list(infection_rate = c(2, 4),
                                   removal_rate = c(3, 3)),
                     iterations = 60000, burn_in = 1000, keep_times = TRUE,
                     seed = 6)
    lat <- fit$latency_draws
    inf <- fit$infection_draws
    first <- max.col(-inf, ties.method = "first")
    draws <- cbind(sweep(-lat, 2, removal, "+"), lat - inf,
                   as.matrix(fit$chains)[, "beta"], first == 1, first == 2)
    colnames(draws) <- names(exact$mean)
    se <- apply(draws, 2, sd) /
      sqrt(pmax(coda::effectiveSize(coda::mcmc(draws)), 50))
    z <- (colMeans(draws) - exact$mean) / sqrt(se^2 + exact$se^2)
    expect_true(all(abs(z) < 4),
                info = paste(with_infector, names(z), signif(z, 3),
                             collapse = "; "))
    # Both first places are visited often enough for the check to mean it.
    expect_true(all(colMeans(draws)[c("first_1", "first_2")] > 0.05))
  }
})

test_that("labelled SEIR fits return chains, times and draws", {
  epi <- small_outbreak(latent_exponential(mean = 1.5))
  fit <- seir_mcmc(epi$removal_times, 40, iterations = 300, burn_in = 100,
                   thin = 2, keep_times = TRUE, seed = 1)
  expect_s3_class(fit, "contagium_fit")
  expect_equal(colnames(as.matrix(fit$chains)), c("beta", "delta", "gamma"))
  expect_equal(coda::niter(fit$chains), 100)
  expect_identical(coda::mcpar(fit$chains), c(102, 300, 2))
  n <- length(epi$removal_times)
  # Mean times come back with an estimated latent rate too.
  expect_length(fit$infection_times, n)
  expect_length(fit$latency_times, n)
  expect_equal(dim(fit$infection_draws), c(100, n))
  expect_true(all(fit$infection_draws < fit$latency_draws))
  expect_true(all(t(fit$latency_draws) < epi$removal_times))
  expect_equal(colMeans(fit$infection_draws), fit$infection_times,
               tolerance = 1e-10)
  # Move counts cover every chain: one joint move per case and sweep.
  expect_equal(fit$moves["proposed", "joint"], 300 * n)
  two <- contagium::seir_mcmc(epi$removal_times, 40, iterations = 50,
                              burn_in = 10, chains = 2, seed = 1)
  expect_equal(two$moves["proposed", "joint"], 2 * 50 * n)
  expect_output(print(fit), "labelled")
  s <- summary(fit)
  expect_true("R0" %in% rownames(s))
  pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_silent(plot(fit, which = "times"))
  # The same seed gives the same chains, whatever the generator's state.
  again <- seir_mcmc(epi$removal_times, 40, iterations = 300, burn_in = 100,
                     thin = 2, seed = 1)
  expect_identical(as.matrix(again$chains), as.matrix(fit$chains))
  gamma_fit <- seir_mcmc(epi$removal_times, 40, latent = latent_gamma(),
                         period = "gamma", iterations = 200, burn_in = 50,
                         seed = 2, keep_times = FALSE)
  expect_equal(colnames(as.matrix(gamma_fit$chains)),
               c("beta", "delta", "latent_shape", "theta", "shape"))
  expect_null(gamma_fit$infection_draws)
})

test_that("labelled SEIR fits start from a given history", {
  epi <- small_outbreak(latent_exponential(mean = 1.5))
  init <- list(infection_times = epi$infection_times,
               latency_times = epi$latency_times, infection_rate = 0.06,
               latent_rate = 1 / 1.5, removal_rate = 0.5)
  fit <- seir_mcmc(epi$removal_times, 40, iterations = 1, burn_in = 0,
                   init = init, seed = 1)
  expect_equal(coda::niter(fit$chains), 1)
  bad <- init
  bad$infection_times[5] <- max(epi$removal_times) + 1
  expect_error(seir_mcmc(epi$removal_times, 40, init = bad, iterations = 10,
                         burn_in = 0), "`init")
  late <- init
  late$latency_times[2] <- epi$removal_times[2] + 0.1
  expect_error(seir_mcmc(epi$removal_times, 40, init = late, iterations = 10,
                         burn_in = 0), "`init\\$latency_times`")
})

test_that("a labelled SEIR run continues from its final state", {
  epi <- small_outbreak(latent_exponential(mean = 1.5), "weibull")
  run <- function(...) {
    seir_mcmc(epi$removal_times, 40, latent = latent_gamma(),
              period = "weibull", burn_in = 0, ...)
  }
  whole <- run(iterations = 60, seed = 5)
  first <- run(iterations = 30, seed = 5)
  # No seed: the generator goes on from where the first part left it.
  second <- run(iterations = 30, init = first$final_state)
  expect_equal(rbind(as.matrix(first$chains), as.matrix(second$chains)),
               as.matrix(whole$chains), tolerance = 1e-8,
               ignore_attr = TRUE)
  expect_equal(second$final_state, whole$final_state, tolerance = 1e-8)
})

test_that("labelled SEIR arguments are checked by name", {
  r <- c(0, 1, 2.5, 3)
  expect_error(seir_mcmc(r, 2), "`susceptibles`")
  expect_error(seir_mcmc(r, 10, engine = "fast"), "`engine`")
  expect_error(seir_mcmc(r, 10, priors = list(latent_shape = c(1, 1))),
               "`priors`")
  expect_error(seir_mcmc(r, 10, latent = latent_gamma(),
                         priors = list(latent_shape = c(0, 1))),
               "`priors\\$latent_shape`")
  expect_error(seir_mcmc(r, 10, update_first = TRUE), "`update_first`")
  expect_error(seir_mcmc(r, 10, latent = latent_gamma(), engine = "ordered"),
               "`latent`")
  expect_error(seir_mcmc(r, 10, engine = "ordered", keep_times = TRUE),
               "`keep_times`")
  expect_error(seir_mcmc(r, 10, iterations = 10, burn_in = 10), "`burn_in`")
  expect_error(seir_mcmc(r, 10, iterations = 1e9, burn_in = 0,
                         keep_times = TRUE), "`thin`")
  expect_error(seir_mcmc(r, 10, move_fraction = 0), "`move_fraction`")
  expect_error(seir_mcmc(r, 10, init = list(latency_times = r[-1])),
               "`init\\$latency_times`")
})

# The same two cases under a prior on R0 = 3 beta / gamma, Gamma(4, 2),
# and inverse gamma priors on both mean periods, InvGamma(3, 3) and
# InvGamma(4, 2) (gamma ~ Gamma(3, 3), delta ~ Gamma(4, 2)). Given gamma,
# beta ~ Gamma(4, 2 * 3 / gamma) integrates out in closed form, and so
# does delta; gamma is drawn from its conditional given the periods under
# its own prior, Gamma(5, 3 + d1 + d2), and weighted by beta's integral.
two_case_r0_posterior <- function(removal, population, draws) {
  l <- lomax_pairs(draws)
  d <- lomax_pairs(draws)
  gamma <- stats::rgamma(draws, 5, 3 + d[, 1] + d[, 2])
  onset <- removal[col(d)] - d
  terms <- two_case_terms(removal, onset, onset - l, population)
  proposal <- lomax_density(d[, 1]) * lomax_density(d[, 2]) *
    lomax_density(l[, 1]) * lomax_density(l[, 2])
  c0 <- 2 * (population - 1) / gamma
  log_beta <- 4 * log(c0) + lgamma(5) - lgamma(4) -
    5 * log(c0 + terms$pressure)
  log_w <- log_beta - 5 * log(3 + d[, 1] + d[, 2]) -
    6 * log(2 + l[, 1] + l[, 2]) - log(proposal)
  w <- ifelse(terms$possible, exp(log_w - max(log_w[terms$possible])), 0)
  x <- cbind(d1 = d[, 1], d2 = d[, 2], l1 = l[, 1], l2 = l[, 2],
             beta = 5 / (c0 + terms$pressure),
             delta = 6 / (2 + l[, 1] + l[, 2]), gamma = gamma)
  weighted_means(w, x)
}

test_that("two-case posterior means under priors on R0 and the mean periods match importance sampling", {
  removal <- c(0, 1.5)
  set.seed(3)
  exact <- two_case_r0_posterior(removal, 4, 2e6)
  fit <- seir_mcmc(removal, 3, latent = latent_exponential(),
                   priors = list(R0 = prior_gamma(4, 2),
                                 infectious_mean = prior_inverse_gamma(3, 3),
                                 latent_mean = prior_inverse_gamma(4, 2)),
                   iterations = 60000, burn_in = 1000, keep_times = TRUE,
                   seed = 4)
  expect_two_case_means(fit, removal, exact)
  # The trade, scale and index-case moves all weighed beta's prior.
  expect_true(all(fit$moves["accepted", c("trade", "split", "index_case")] >
                    1000))
})
