# Line lists against posteriors known exactly: tiny outbreaks whose known
# onsets and windows restrict the support of the complete-data posterior,
# integrated here by importance sampling with beta and the rates
# integrated out in closed form under their gamma priors.

# Periods proposed for the importance sampler: a Lomax law (density
# 1.5 (1 + x / 2)^-4, heavier-tailed than the posteriors) on [low, Inf),
# uniform on [low, high] when both ends are finite. Returns the draws and
# their log densities.
propose_period <- function(low, high, draws) {
  low <- pmax(low, 0)
  if (all(is.finite(high))) {
    x <- stats::runif(draws, low, high)
    return(list(x = x, log_q = numeric(draws) - log(high - low)))
  }
  x <- low + 2 * (stats::runif(draws)^(-1 / 3) - 1)
  list(x = x, log_q = log(1.5) - 4 * log1p((x - low) / 2))
}

# The restricted posterior of a labelled history, with the removals, the
# population, native gamma priors b (beta), q (infectious rate) and p
# (latent rate, SEIR), windows on the onsets and the infections (lists of
# earliest and latest per case; a known onset has both ends equal) and,
# for gamma periods, shapes drawn from their prior (which then cancels).
# With `days`, each removal is known only to lie in [removal, removal + 1]
# and is drawn uniformly there.
restricted_posterior <- function(removal, population, onset, infection,
                                 b, q, p = NULL, draws = 4e5,
                                 period = "exponential", shape_prior = NULL,
                                 days = FALSE) {
  n <- length(removal)
  seir <- !is.null(p)
  log_q <- numeric(draws)
  ons <- inf <- matrix(0, draws, n)
  rem <- matrix(removal, draws, n, byrow = TRUE)
  if (days) rem <- rem + stats::runif(draws * n)
  for (j in seq_len(n)) {
    if (onset$earliest[j] == onset$latest[j]) {
      ons[, j] <- onset$earliest[j]
    } else {
      d <- propose_period(rem[, j] - onset$latest[j],
                          rem[, j] - onset$earliest[j], draws)
      ons[, j] <- rem[, j] - d$x
      log_q <- log_q + d$log_q
    }
    if (!seir) next
    # The latent period given the onset, within the infection's window.
    low <- ons[, j] - infection$latest[j]
    high <- ons[, j] - infection$earliest[j]
    if (all(is.infinite(high))) {
      l <- propose_period(0, Inf, draws)
      inf[, j] <- ons[, j] - l$x
      log_q <- log_q + l$log_q
    } else {
      lo <- pmax(low, 0)
      ok <- high > lo
      inf[, j] <- ons[, j] - stats::runif(draws, lo, pmax(high, lo))
      log_q <- log_q + ifelse(ok, -log(pmax(high - lo, 1e-300)), -Inf)
    }
  }
  if (!seir) inf <- ons
  latent <- ons - inf
  infectious <- rem - ons
  # Who is infectious just before each infection, and the pressure, by
  # double sums over the cases.
  index <- max.col(-inf, ties.method = "first")
  log_counts <- numeric(draws)
  for (j in seq_len(n)) {
    c_j <- 0
    for (k in seq_len(n)) {
      c_j <- c_j + (ons[, k] < inf[, j] & rem[, k] >= inf[, j])
    }
    log_counts <- log_counts + ifelse(index == j, 0, log(c_j))
  }
  pressure <- (population - n) * rowSums(infectious)
  for (i in seq_len(n)) {
    for (k in seq_len(n)) {
      pressure <- pressure + pmin(rem[, i], inf[, k]) - pmin(ons[, i], inf[, k])
    }
  }
  inside <- rowSums(infectious <= 0 | latent < 0 |
                      (seir & latent <= 0)) == 0
  for (j in seq_len(n)) {
    inside <- inside & ons[, j] >= onset$earliest[j] &
      ons[, j] <= onset$latest[j] & inf[, j] >= infection$earliest[j] &
      inf[, j] <= infection$latest[j]
  }
  log_target <- log_counts + lgamma(b[1] + n - 1) -
    (b[1] + n - 1) * log(b[2] + pressure)
  values <- cbind(ons, beta = (b[1] + n - 1) / (b[2] + pressure))
  colnames(values)[seq_len(n)] <- paste0("onset", seq_len(n))
  if (seir) {
    log_target <- log_target + lgamma(p[1] + n) -
      (p[1] + n) * log(p[2] + rowSums(latent))
    values <- cbind(values, inf, delta = (p[1] + n) /
                      (p[2] + rowSums(latent)))
    colnames(values)[n + 1 + seq_len(n)] <- paste0("infection", seq_len(n))
  }
  if (period == "exponential") {
    log_target <- log_target + lgamma(q[1] + n) -
      (q[1] + n) * log(q[2] + rowSums(infectious))
    values <- cbind(values, gamma = (q[1] + n) / (q[2] + rowSums(infectious)))
  } else {
    a <- stats::rgamma(draws, shape_prior[1], shape_prior[2])
    log_target <- log_target + (a - 1) * rowSums(log(pmax(infectious, 1e-300))) -
      n * lgamma(a) + lgamma(q[1] + n * a) -
      (q[1] + n * a) * log(q[2] + rowSums(infectious))
    values <- cbind(values, shape = a)
  }
  log_w <- ifelse(inside & is.finite(log_counts), log_target - log_q, -Inf)
  w <- exp(log_w - max(log_w))
  w <- w / sum(w)
  mean <- colSums(w * values)
  list(mean = mean, se = sqrt(colSums(w^2 * sweep(values, 2, mean)^2)),
       ess = 1 / sum(w^2))
}

no_window <- function(n) list(earliest = rep(-Inf, n), latest = rep(Inf, n))

# The fit's draws in the columns the importance sampler reports.
line_list_draws <- function(fit, seir) {
  chains <- as.matrix(fit$chains)
  n <- ncol(fit$infection_draws)
  ons <- if (seir) fit$latency_draws else fit$infection_draws
  x <- cbind(ons, beta = chains[, "beta"])
  colnames(x)[seq_len(n)] <- paste0("onset", seq_len(n))
  if (seir) {
    x <- cbind(x, fit$infection_draws, delta = chains[, "delta"])
    colnames(x)[n + 1 + seq_len(n)] <- paste0("infection", seq_len(n))
  }
  if ("gamma" %in% colnames(chains)) x <- cbind(x, gamma = chains[, "gamma"])
  if ("shape" %in% colnames(chains)) x <- cbind(x, shape = chains[, "shape"])
  x
}


expect_matches_posterior <- function(fit, exact, seir, label) {
  x <- line_list_draws(fit, seir)[, names(exact$mean), drop = FALSE]
  # Known times have no spread: they must equal their values exactly.
  fixed <- apply(x, 2, stats::sd) == 0
  ess <- pmax(coda::effectiveSize(coda::mcmc(x[, !fixed, drop = FALSE])), 50)
  se <- sqrt(apply(x[, !fixed, drop = FALSE], 2, stats::var) / ess +
               exact$se[!fixed]^2)
  z <- (colMeans(x[, !fixed, drop = FALSE]) - exact$mean[!fixed]) / se
  expect_true(all(abs(z) < 4),
              label = paste(label, ":", paste(names(z), signif(z, 3),
                                              collapse = "; ")))
  if (any(fixed)) {
    expect_equal(colMeans(x[, fixed, drop = FALSE]), exact$mean[fixed],
                 tolerance = 1e-12, label = paste(label, "known times"))
  }
}

test_that("SIR outbreaks with known onsets and windows match the exact posterior", {
  removal <- c(0, 0.5, 1.5)
  priors <- list(infection_rate = c(3, 2), removal_rate = c(10, 10))
  na <- rep(NA, 3)
  cases <- list(
    list(label = "known onset of case 2",
         onset = c(NA, -0.8, NA), window = list(na, na)),
    list(label = "windows on cases 1 and 3",
         onset = na, window = list(c(-1.5, NA, 0.2), c(-0.2, NA, 1.2))),
    list(label = "known onset and a window",
         onset = c(NA, NA, 0.3), window = list(c(-3, NA, NA), c(-1, NA, NA))),
    list(label = "gamma periods, windows", period = "gamma",
         onset = na, window = list(c(-1.5, NA, 0.2), c(-0.2, NA, 1.2)))
  )
  for (case in cases) {
    period <- if (is.null(case$period)) "exponential" else case$period
    fill <- function(x, v) ifelse(is.na(x), v, x)
    bounds <- list(earliest = pmax(fill(case$onset, -Inf),
                                   fill(case$window[[1]], -Inf)),
                   latest = pmin(fill(case$onset, Inf),
                                 fill(case$window[[2]], Inf)))
    fit_priors <- if (period == "exponential") priors else
      list(infection_rate = c(3, 2), infectious_scale = c(10, 10),
           infectious_shape = c(8, 4))
    set.seed(21)
    exact <- restricted_posterior(removal, 4, bounds, no_window(3),
                                  b = c(3, 2), q = c(10, 10), period = period,
                                  shape_prior = c(8, 4))
    onset <- if (all(is.na(case$onset))) NULL else case$onset
    window <- if (all(is.na(unlist(case$window)))) NULL else case$window
    # Three of four infected: the data say little of R0, and the fit
    # says so.
    expect_warning(
      fit <- sir_mcmc(removal, 3, period = period, priors = fit_priors,
                      onset = onset, infection_window = window,
                      iterations = 40000, burn_in = 1000, keep_times = TRUE,
                      chains = 1, seed = 3),
      "3 of the 4 individuals were infected")
    expect_matches_posterior(fit, exact, FALSE, case$label)
  }
})

test_that("SEIR outbreaks with known onsets and windows match the exact posterior", {
  removal <- c(0, 1.5)
  na <- rep(NA, 2)
  cases <- list(
    list(label = "known onset of case 1", onset = c(-0.5, NA),
         onset_window = list(na, na), infection_window = list(na, na)),
    list(label = "onset window of case 2, infection window of case 1",
         onset = na, onset_window = list(c(NA, -1), c(NA, 0.5)),
         infection_window = list(c(-3, NA), c(-1.5, NA))),
    list(label = "known onset and infection window of one case",
         onset = c(NA, 0.4), onset_window = list(na, na),
         infection_window = list(c(NA, -0.5), c(NA, 0)))
  )
  fill <- function(x, v) ifelse(is.na(x), v, x)
  for (case in cases) {
    onset_bounds <- list(
      earliest = pmax(fill(case$onset, -Inf),
                      fill(case$onset_window[[1]], -Inf)),
      latest = pmin(fill(case$onset, Inf), fill(case$onset_window[[2]], Inf)))
    infection_bounds <- list(earliest = fill(case$infection_window[[1]], -Inf),
                             latest = fill(case$infection_window[[2]], Inf))
    set.seed(22)
    exact <- restricted_posterior(removal, 4, onset_bounds, infection_bounds,
                                  b = c(2, 4), q = c(3, 3), p = c(4, 2),
                                  draws = 1e6)
    given <- function(x) if (all(is.na(unlist(x)))) NULL else x
    fit <- seir_mcmc(removal, 3, latent = latent_exponential(),
                     priors = list(infection_rate = c(2, 4),
                                   removal_rate = c(3, 3),
                                   latent_rate = c(4, 2)),
                     onset = given(case$onset),
                     onset_window = given(case$onset_window),
                     infection_window = given(case$infection_window),
                     iterations = 60000, burn_in = 1000, keep_times = TRUE,
                     chains = 1, seed = 4)
    expect_matches_posterior(fit, exact, TRUE, case$label)
  }
})

test_that("outbreaks known to the day match the exact posterior, tied removals and all", {
  # Removal days 0, 0 and 1: every removal lies somewhere in its day.
  removal <- c(0, 0, 1)
  cases <- list(
    list(label = "SIR, removals to the day", model = "SIR", onset = NULL),
    list(label = "SIR, removals and an onset to the day", model = "SIR",
         onset = c(NA, NA, 0)),
    list(label = "SEIR, removals and an onset to the day", model = "SEIR",
         onset = c(NA, -1, NA))
  )
  for (case in cases) {
    seir <- case$model == "SEIR"
    onset_bounds <- no_window(3)
    if (!is.null(case$onset)) {
      k <- which(!is.na(case$onset))
      onset_bounds$earliest[k] <- case$onset[k]
      onset_bounds$latest[k] <- case$onset[k] + 1
    }
    set.seed(23)
    exact <- restricted_posterior(removal, 4, onset_bounds, no_window(3),
                                  b = c(3, 2), q = c(10, 10),
                                  p = if (seir) c(4, 2), draws = 1e6,
                                  days = TRUE)
    priors <- list(infection_rate = c(3, 2), removal_rate = c(10, 10))
    fit <- suppressWarnings(if (seir) {
      seir_mcmc(removal, 3, latent = latent_exponential(),
                priors = c(priors, list(latent_rate = c(4, 2))),
                onset = case$onset, rounded_to_day = TRUE,
                iterations = 60000, burn_in = 1000, keep_times = TRUE,
                chains = 1, seed = 5)
    } else {
      sir_mcmc(removal, 3, priors = priors, onset = case$onset,
               rounded_to_day = TRUE, iterations = 40000, burn_in = 1000,
               keep_times = TRUE, chains = 1, seed = 5)
    })
    expect_matches_posterior(fit, exact, seir, case$label)
  }
})

test_that("the likelihoods are -Inf outside the windows and unchanged inside", {
  inf <- c(-1, -0.5)
  ons <- c(-0.7, 0.2)
  rem <- c(0, 1.5)
  base <- labelled_seir_loglik(inf, ons, rem, 3, beta = 0.3, delta = 1,
                               gamma = 0.5)
  cases <- list(
    list(args = list(onset = c(-0.7, NA)), inside = TRUE),
    list(args = list(onset = c(-0.6, NA)), inside = FALSE),
    list(args = list(onset_window = list(c(-1, 0), c(-0.5, 0.3))),
         inside = TRUE),
    list(args = list(onset_window = list(c(-1, 0.25), c(-0.5, 0.3))),
         inside = FALSE),
    list(args = list(infection_window = list(c(NA, -0.6), c(-0.9, NA))),
         inside = TRUE),
    list(args = list(infection_window = list(c(NA, -0.4), c(NA, NA))),
         inside = FALSE)
  )
  for (case in cases) {
    value <- do.call(labelled_seir_loglik,
                     c(list(inf, ons, rem, 3, beta = 0.3, delta = 1,
                            gamma = 0.5), case$args))
    expect_equal(value, if (case$inside) base else -Inf,
                 label = deparse(case$args))
    # seir_loglik(labelled = TRUE) passes them on.
    expect_identical(do.call(seir_loglik,
                             c(list(inf, ons, rem, 3, beta = 0.3, delta = 1,
                                    gamma = 0.5, labelled = TRUE),
                               case$args)), value)
  }
  sir <- function(...) sir_loglik(c(-1, -0.5), c(0, 1.5), 3, beta = 0.3,
                                  gamma = 0.5, labelled = TRUE, ...)
  expect_equal(sir(onset = c(NA, -0.5)), sir())
  expect_equal(sir(infection_window = list(c(-2, NA), c(-1.5, NA))), -Inf)
  expect_error(sir_loglik(c(-1, -0.5), c(0, 1.5), 3, beta = 0.3,
                          gamma = 0.5, onset = c(-1, NA)), "labelled = TRUE")
})
