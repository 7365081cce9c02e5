# Structured transmission: the layered likelihood against a plain-R event
# sweep, the sampler against a posterior integrated on a grid and against
# the rates' exact posterior given fixed times, the running terms against
# a fresh evaluation, and the checks of `groups`.

test_that("the layered log-likelihood is the event sweep's", {
  set.seed(11)
  histories <- list(
    list(n = 6, N = 9, layers = 1),
    list(n = 8, N = 8, layers = 2),
    list(n = 10, N = 14, layers = 3)
  )
  for (h in histories) {
    rem <- sort(runif(h$n, 0, 10))
    inf <- rem - rexp(h$n, 0.4)
    groups <- as.data.frame(lapply(seq_len(h$layers), function(l) {
      sample(letters[1:(l + 1)], h$N, replace = TRUE)
    }))
    beta <- rexp(h$layers + 1, 5)
    got <- contagium:::grouped_terms(inf, rem, h$N, native_layers(groups, h$n),
                                     beta, 0.7, 1, 0L)
    expect_equal(got$log_likelihood,
                 sweep_loglik(inf, rem, as.matrix(groups), beta, 0.7),
                 tolerance = 1e-10)
    # An infection no infective can explain makes the history impossible.
    late <- inf
    late[h$n] <- max(rem[-h$n]) + 1e-6
    if (late[h$n] < rem[h$n]) {
      bad <- contagium:::grouped_terms(late, rem, h$N,
                                       native_layers(groups, h$n), beta,
                                       0.7, 1, 0L)
      expect_false(bad$feasible)
      expect_equal(bad$log_likelihood, -Inf)
    }
  }
})

# Three cases removed at 0, 1 and 2 in a population of five: cases 1 and
# 2 share house A with one individual never infected, case 3 shares house
# B with another. The rates integrate out in closed form (the product of
# the two hazards expands into monomials of the rates), the removal rate
# too; the periods are integrated on a grid, each point's value averaged
# over two opposite tiny shifts so that the edges of the possible
# histories, which run through grid points, count half; two grid widths
# are extrapolated to zero width.
three_case_grid <- function(h, top, priors, shift, latent = 0) {
  rem <- c(0, 1, 2)
  house <- c(1, 1, 2)
  mid <- seq(h / 2, top, by = h)
  d <- sweep(as.matrix(expand.grid(mid, mid, mid)), 2, shift, "+")
  onset <- sweep(-d, 2, rem, "+")
  inf <- onset - latent
  shared <- function(k, t) pmax(pmin(rem[k], t) - onset[, k], 0)
  c0 <- c1 <- matrix(0, nrow(d), 3)
  A0 <- 2 * rowSums(d)
  A1 <- rowSums(d)
  for (k in 1:3) for (i in setdiff(1:3, k)) {
    infective <- onset[, k] < inf[, i] & rem[k] >= inf[, i]
    A0 <- A0 + shared(k, inf[, i])
    c0[, i] <- c0[, i] + infective
    if (house[k] == house[i]) {
      A1 <- A1 + shared(k, inf[, i])
      c1[, i] <- c1[, i] + infective
    }
  }
  feasible <- rowSums(c0 == 0) == 1
  first <- max.col(-inf)
  others <- cbind(ifelse(first == 1, 2, 1), ifelse(first == 3, 2, 3))
  pick <- function(m, j) m[cbind(seq_len(nrow(m)), others[, j])]
  x0 <- pick(c0, 1); y0 <- pick(c0, 2); x1 <- pick(c1, 1); y1 <- pick(c1, 2)
  monomials <- list(c(2, 0), c(1, 1), c(0, 2))
  weights <- list(x0 * y0, x0 * y1 + x1 * y0, x1 * y1)
  G <- function(prior, pressure, p) {
    exp(lgamma(prior[1] + p) - (prior[1] + p) * log(prior[2] + pressure))
  }
  w <- m0 <- m1 <- 0
  for (k in 1:3) {
    p <- monomials[[k]][1]; q <- monomials[[k]][2]
    w <- w + weights[[k]] * G(priors$beta, A0, p) * G(priors$house, A1, q)
    m0 <- m0 + weights[[k]] * G(priors$beta, A0, p + 1) * G(priors$house, A1, q)
    m1 <- m1 + weights[[k]] * G(priors$beta, A0, p) * G(priors$house, A1, q + 1)
  }
  sum_d <- rowSums(d)
  g <- priors$removal
  wg <- feasible * exp(lgamma(g[1] + 3) - (g[1] + 3) * log(g[2] + sum_d))
  c(w = sum(w * wg), beta = sum(m0 * wg), beta_house = sum(m1 * wg),
    gamma = sum(w * wg * (g[1] + 3) / (g[2] + sum_d)),
    index_three = sum(w * wg * (first == 3)))
}

three_case_posterior <- function(priors, top = 7, latent = 0) {
  at <- function(h) {
    v <- 1e-7 * c(1, 2.3, 3.7)
    s <- three_case_grid(h, top, priors, v, latent) +
      three_case_grid(h, top, priors, -v, latent)
    s[-1] / s[["w"]]
  }
  coarse <- at(0.1)
  fine <- at(0.05)
  fine + (fine - coarse) / 3
}

test_that("a three-case outbreak in two houses has the integrated posterior", {
  priors <- list(beta = c(2, 4), house = c(2, 2), removal = c(4, 4))
  # The SIR model, and the SEIR model with a latent period of half a day.
  fitters <- list(
    SIR = list(latent = 0, fit = function(...) sir_mcmc(...)),
    SEIR = list(latent = 0.5, fit = function(...) {
      seir_mcmc(..., latent = latent_fixed(0.5))
    }))
  for (model in names(fitters)) {
    exact <- three_case_posterior(priors, latent = fitters[[model]]$latent)
    fit <- fitters[[model]]$fit(
      c(0, 1, 2, NA, NA),
      groups = data.frame(house = c("A", "A", "B", "A", "B")),
      priors = list(infection_rate = priors$beta,
                    infection_rate_house = priors$house,
                    removal_rate = priors$removal),
      chains = 1, iterations = 150000, burn_in = 1000, seed = 3,
      keep_times = TRUE)
    draws <- as.matrix(fit$chains)
    index_three <- as.numeric(apply(fit$infection_draws, 1, which.min) == 3)
    values <- cbind(draws[, c("beta", "beta_house", "gamma")],
                    index_three = index_three)
    for (name in names(exact)) {
      x <- values[, name]
      se <- sd(x) / sqrt(posterior::ess_mean(x))
      expect_lt(abs(mean(x) - exact[[name]]), 4 * se + 0.002 * exact[[name]],
                label = paste(model, name))
    }
  }
})

# Given the times, the rates' posterior is a mixture of products of gammas:
# the product over infections of their hazards, expanded into monomials
# of the rates.
rates_given_times <- function(inf, rem, groups, priors, N) {
  terms <- contagium:::grouped_terms(inf, rem, N, native_layers(groups, length(rem)),
                                     rep(1, ncol(groups) + 1), 1, 1, 0L)
  L <- ncol(groups)
  n <- length(rem)
  g <- as.matrix(groups)
  # counts[j, l]: infectives sharing case j's group of layer l (0: all)
  counts <- matrix(0, n, L + 1)
  for (j in seq_len(n)) {
    infective <- inf < inf[j] & rem >= inf[j]
    counts[j, 1] <- sum(infective)
    for (l in seq_len(L)) counts[j, l + 1] <- sum(infective & g[seq_len(n), l] == g[j, l])
  }
  counts <- counts[counts[, 1] > 0, , drop = FALSE]
  # A polynomial as a list of monomials: exponents and coefficient.
  poly <- list(list(e = rep(0, L + 1), k = 1))
  for (j in seq_len(nrow(counts))) {
    next_poly <- list()
    for (m in poly) for (l in seq_len(L + 1)) {
      if (counts[j, l] == 0) next
      e <- m$e
      e[l] <- e[l] + 1
      key <- paste(e, collapse = ",")
      k <- m$k * counts[j, l]
      next_poly[[key]] <- if (is.null(next_poly[[key]])) list(e = e, k = k) else
        list(e = e, k = next_poly[[key]]$k + k)
    }
    poly <- unname(next_poly)
  }
  log_w <- vapply(poly, function(m) {
    log(m$k) + sum(lgamma(priors[, 1] + m$e) -
                     (priors[, 1] + m$e) * log(priors[, 2] + terms$pressure))
  }, 0)
  w <- exp(log_w - max(log_w))
  w <- w / sum(w)
  means <- Reduce(`+`, Map(function(m, wi) {
    wi * (priors[, 1] + m$e) / (priors[, 2] + terms$pressure)
  }, poly, w))
  means
}

test_that("with the times held, the rates have their exact posterior", {
  set.seed(4)
  epi <- simulate_sir(11, beta = 0.08, rate = 0.5, min_cases = 8)
  n <- length(epi$removal_times)
  N <- 16
  groups <- data.frame(house = rep(c("a", "b", "c", "d"), 4),
                       class = rep(c("x", "y"), each = 8))
  removals <- c(epi$removal_times, rep(NA, N - n))
  priors <- rbind(c(2, 40), c(1, 4), c(3, 10))
  fit <- sir_mcmc(removals, groups = groups,
                  priors = list(infection_rate = priors[1, ],
                                infection_rate_house = priors[2, ],
                                infection_rate_class = priors[3, ]),
                  init = list(infection_times = epi$infection_times),
                  update_infection_times = FALSE, chains = 1,
                  iterations = 40000, seed = 8)
  exact <- rates_given_times(epi$infection_times, epi$removal_times, groups,
                             priors, N)
  draws <- as.matrix(fit$chains)[, c("beta", "beta_house", "beta_class")]
  for (l in 1:3) {
    x <- draws[, l]
    se <- sd(x) / sqrt(posterior::ess_mean(x))
    expect_lt(abs(mean(x) - exact[l]), 4 * se)
  }
})

test_that("the running terms stay those of a fresh evaluation", {
  set.seed(2)
  epi <- simulate_sir(29, beta = 0.012, rate = 0.3, min_cases = 15)
  n <- length(epi$removal_times)
  groups <- data.frame(house = rep(1:10, each = 3),
                       class = rep(c("a", "b", "c"), 10))
  removals <- c(epi$removal_times, rep(NA, 30 - n))
  cases <- expand.grid(period = c("exponential", "gamma", "weibull"),
                       iterations = c(57, 163), stringsAsFactors = FALSE)
  for (k in seq_len(nrow(cases))) {
    fit <- sir_mcmc(removals, groups = groups, period = cases$period[k],
                    chains = 1, iterations = cases$iterations[k],
                    burn_in = cases$iterations[k] - 1, seed = k)
    s <- fit$final_state
    rate <- if (cases$period[k] == "exponential") s$removal_rate else
      s$infectious_scale
    shape <- if (cases$period[k] == "exponential") 1 else s$infectious_shape
    again <- contagium:::grouped_terms(
      s$infection_times, epi$removal_times, 30, native_layers(groups, n),
      c(s$infection_rate, s$infection_rate_house, s$infection_rate_class),
      rate, shape, c(exponential = 0L, gamma = 1L, weibull = 2L)[[cases$period[k]]])
    expect_equal(unname(fit$log_likelihood[length(fit$log_likelihood)]),
                 again$log_likelihood, tolerance = 1e-9,
                 info = paste(cases$period[k], cases$iterations[k]))
  }
})

test_that("never-infected individuals given per group or one per row fit alike", {
  removals <- c(0.5, 1.2, 2.0, 2.6, 3.9, 4.4)
  house <- c("a", "a", "b", "b", "c", "c")
  per_row <- sir_mcmc(c(removals, NA, NA, NA),
                      groups = list(house = c(house, "a", "c", "c")),
                      chains = 1, iterations = 300, seed = 5)
  counts <- sir_mcmc(removals, susceptibles = c(a = 1, b = 0, c = 2),
                     groups = list(house = house), chains = 1,
                     iterations = 300, seed = 5)
  expect_equal(per_row$groups$contacts, counts$groups$contacts)
  expect_equal(as.matrix(per_row$chains), as.matrix(counts$chains),
               tolerance = 1e-8)
  expect_equal(per_row$susceptibles, 8)
})

test_that("structured fits report every layer's rate, share and R", {
  h <- hagelloch
  class <- ifelse(h$class == "preschool", paste0("home", h$case), h$class)
  fit <- suppressWarnings(
    sir_mcmc(h$removal_day, 187, groups = data.frame(house = h$house, class = class),
             iterations = 400, chains = 2, seed = 1))
  s <- summary(fit)
  expect_true(all(c("beta_house", "beta_class", "share_community",
                    "share_house", "share_class", "R_community", "R_house",
                    "R_class") %in% rownames(s)))
  draws <- posterior::as_draws_df(fit)
  expect_equal(draws$share_community + draws$share_house + draws$share_class,
               rep(1, nrow(draws)), tolerance = 1e-12)
  expect_equal(draws$R0, draws$R_community + draws$R_house + draws$R_class)
  expect_equal(draws$R_house, draws$beta_house * fit$groups$contacts[["house"]] *
                 draws$mean_period)
  # The fit continues where it stopped.
  longer <- suppressWarnings(update(fit, iterations = 500))
  expect_equal(as.matrix(longer$chains[[1]])[1:360, ],
               as.matrix(fit$chains[[1]]), ignore_attr = TRUE)
  expect_true(all(c("infection_rate_house", "infection_rate_class") %in%
                    names(fit$final_state[[1]])))
  table <- prior_summary(fit)
  expect_true(all(c("R0_house", "R0_class") %in% table$parameter))
  pdf(NULL)
  on.exit(dev.off())
  expect_silent(plot(fit, variable = c("beta_house", "R_class")))
})

test_that("bad groups are refused, naming the argument", {
  removals <- c(1, 2, 3, 4)
  bad <- list(
    list(args = list(removals, 3, groups = list(house = c("a", "a", "b"))),
         error = "groups\\$house. has 3 labels; it needs one per case"),
    list(args = list(removals, 3, groups = list(house = c("a", NA, "b", "b"))),
         error = "missing group"),
    list(args = list(removals, 3, groups = list(house = rep("a", 4))),
         error = "puts every individual in one group"),
    list(args = list(removals, 3, groups = list(house = c("a", "b", "c", "d"))),
         error = "gives every individual a group of its own"),
    list(args = list(c(removals, NA), c(a = 1), groups = list(house = c("a", "a", "b", "b", "a"))),
         error = "counted twice"),
    list(args = list(removals, c(a = 1, a = 2), groups = list(house = c("a", "a", "b", "b"))),
         error = "twice"),
    list(args = list(c(removals, NA), 7, groups = list(house = c("a", "a", "b", "b", "a"))),
         error = "disagrees"),
    list(args = list(removals, 9, groups = list(house = c("a", "a", "b", "b"))),
         error = "groups `groups` does not give"),
    list(args = list(removals, 3, groups = list(c("a", "a", "b", "b"))),
         error = "must name every layer"),
    list(args = list(removals, 3, groups = c("a", "a", "b", "b")),
         error = "data frame or a named list"),
    list(args = list(removals, 3, groups = list(community = c("a", "a", "b", "b"))),
         error = "community"),
    list(args = list(removals, 3, groups = list(house = c("a", "a", "b", "b")),
                     engine = "ordered"),
         error = "`groups` applies to engine = \"labelled\" only"),
    list(args = list(removals, c(a = 1, b = 0),
                     groups = list(house = c("a", "a", "b", "b"), class = c(1, 1, 2, 2))),
         error = "single layer"),
    list(args = list(removals, 3, groups = list(house = c("a", "a", "b", "b")),
                     priors = list(R0_school = prior_gamma(1, 1))),
         error = "unknown element")
  )
  for (case in bad) {
    expect_error(do.call(sir_mcmc, c(case$args, iterations = 10)), case$error,
                 info = case$error)
  }
})

test_that("the structured simulator spreads within groups at the layers' rates", {
  membership <- cbind(house = rep(1:8, each = 5))
  period <- function() rexp(1, 1)
  set.seed(9)
  # No community transmission: every case shares the first case's house.
  within <- replicate(200, {
    out <- contagium:::simulate_grouped_outbreak(membership, c(0, 0.6), period)
    length(unique(membership[out$individual, 1]))
  })
  expect_true(all(within == 1))
  # No layer transmission: the homogeneous model's final sizes.
  sizes <- replicate(3000, length(contagium:::simulate_grouped_outbreak(
    membership, c(0.05, 0), period)$removal))
  homogeneous <- replicate(3000, length(contagium:::simulate_outbreak(
    39, 0.05, period)$removal))
  se <- sqrt(var(sizes) / 3000 + var(homogeneous) / 3000)
  expect_lt(abs(mean(sizes) - mean(homogeneous)), 4 * se)
})

test_that("structured fits simulate and check their predictions", {
  removals <- c(0.5, 1.2, 2.0, 2.6, 3.9, 4.4, 5.0, 6.1)
  house <- c("a", "a", "b", "b", "c", "c", "d", "d")
  fit <- suppressWarnings(sir_mcmc(c(removals, NA, NA, NA, NA),
                                   groups = list(house = c(house, "a", "b", "c", "d")),
                                   chains = 1, iterations = 300, seed = 5))
  sims <- simulate(fit, nsim = 20, seed = 1)
  expect_true(all(table(sims$simulation) <= 12))
  expect_true(all(c("beta_house", "share_house") %in%
                    names(attr(sims, "parameters"))))
  pdf(NULL)
  on.exit(dev.off())
  expect_no_error(suppressMessages(plot(fit, which = "predictive", simulations = sims)))
})
