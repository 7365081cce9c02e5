# The SEIR samplers that draw the first case's times directly, with that
# draw switched on, checked against the exact joint posterior of the rates
# and of every case's times on a three-case outbreak.
#
# The exact posterior comes from importance sampling, with the likelihood
# written here in plain R (vectorised over histories) rather than through
# the package's C code: rates from their priors, every other case's periods
# from their distributions given those rates, and the first case's two gaps
# (its end of latency below case 2's infection, its infection below its end
# of latency) from exponentials with half the removal (latency) rate plus
# the prior's rate, which fall off more slowly than the posterior does, so
# that every weight stays bounded. The samplers run as several independent
# chains, whose spread gives their Monte Carlo error.

first_case_removals <- c(0, 1, 2)
first_case_susceptibles <- 10L

# Event terms, infection pressure and feasibility of complete SEIR
# histories, one history per row of `inf` and `lat`: the events of each
# history sorted, the counts in force before each event run forward from
# `susceptibles` plus the cases removed at 0. Each infection after the first
# adds log(S I), each end of latency log(E) (when `latency_ends`), each
# removal log(I); the pressure is the integral of S I. A history with a
# negative period is marked infeasible too. Times are continuous here, so
# no two events of a history tie.
seir_process_terms <- function(inf, lat, rem, susceptibles,
                               latency_ends = TRUE) {
  N <- nrow(inf)
  n <- ncol(inf)
  K <- 3 * n
  times <- c(inf, lat, rep(rem, each = N))
  codes <- rep(rep(c(3L, 2L, 1L), each = n), each = N)
  ord <- order(rep(seq_len(N), K), times)
  t <- matrix(times[ord], nrow = K)
  code <- matrix(codes[ord], nrow = K)
  S <- rep(susceptibles + sum(rem == 0), N)
  E <- I <- numeric(N)
  events <- pressure <- numeric(N)
  feasible <- rep(TRUE, N)
  for (j in seq_len(K)) {
    cj <- code[j, ]
    if (j > 1) {
      pressure <- pressure + S * I * (t[j, ] - t[j - 1, ])
      infection <- cj == 3L
      feasible <- feasible & !(infection & I == 0)
      events <- events + ifelse(infection, log(pmax(S * I, 0)), 0) +
        ifelse(cj == 1L, log(pmax(I, 0)), 0) +
        if (latency_ends) ifelse(cj == 2L, log(pmax(E, 0)), 0) else 0
    }
    S <- S - (cj == 3L)
    E <- E + (cj == 3L) - (cj == 2L)
    I <- I + (cj == 2L) - (cj == 1L)
    # A removal before the end of latency (a negative period).
    feasible <- feasible & I >= 0 & E >= 0
  }
  events[!feasible] <- 0
  list(events = events, pressure = pressure, feasible = feasible)
}

# Self-normalised importance-sampling means of the columns of `x` with log
# weights `lw`, and their Monte Carlo standard errors.
weighted_means <- function(x, lw) {
  w <- exp(lw - max(lw))
  w <- w / sum(w)
  mean <- colSums(x * w)
  se <- sqrt(colSums(w^2 * sweep(x, 2, mean)^2))
  list(mean = mean, se = se)
}

# Means of independent runs of a sampler: `run(seed)` returns a named
# vector of the run's posterior means.
chain_means <- function(run, seeds) {
  means <- do.call(cbind, lapply(seeds, run))
  list(mean = rowMeans(means),
       se = apply(means, 1, stats::sd) / sqrt(length(seeds)))
}

expect_exact_means <- function(sampled, exact, label) {
  stat <- names(exact$mean)
  se <- sqrt(sampled$se[stat]^2 + exact$se^2)
  z <- (sampled$mean[stat] - exact$mean) / se
  expect_true(all(abs(z) < 4),
              label = paste0(label, ": sampled ",
                             paste(names(z), signif(sampled$mean[stat], 4),
                                   collapse = ", "),
                             "; exact ", paste(signif(exact$mean, 4),
                                               collapse = ", "),
                             "; z ", paste(round(z, 1), collapse = ", ")))
}

first_case_settings <- function(m = 1) {
  list(verbose = 0L, minimumLikelyInfectionTime = -10,
       infectedBeforeDay = first_case_removals, initialInfected = 1L,
       InfPeriod = c(0, Inf), LatPeriod = 0, fixedLatent = m,
       minInfPeriod = 0, updateIniInfGibbs = 1L)
}

run_first_case <- function(sampler, priors, init, iterations = 150000L,
                           settings = first_case_settings()) {
  .Call(get(paste0("C_", sampler), asNamespace("contagium")),
        first_case_susceptibles, first_case_removals, settings, priors, init,
        as.integer(iterations), 2000L, 1L, as.integer(iterations) - 1999L)
}

test_that("the plain R history terms agree with the package's likelihood", {
  set.seed(3)
  rem <- first_case_removals
  N <- 200
  lat <- matrix(rep(rem, each = N) - rexp(3 * N, 1.5), N)
  inf <- lat - rexp(3 * N, 1)
  pieces <- seir_process_terms(inf, lat, rem, first_case_susceptibles)
  fixed <- seir_process_terms(inf, lat, rem, first_case_susceptibles,
                              latency_ends = FALSE)
  rates <- c(0.3, 1.2, 0.8)
  ours <- 2 * log(rates[1]) - rates[1] * pieces$pressure +
    rowSums(dexp(lat - inf, rates[2], log = TRUE)) +
    rowSums(dexp(rem[col(lat)] - lat, rates[3], log = TRUE))
  ok <- which(pieces$feasible & lat[, 1] < 0)
  expect_gt(length(ok), 20)
  expect_lt(length(ok), N) # some histories are infeasible
  for (i in ok) {
    expect_equal(ours[i] + pieces$events[i],
                 native_seir("expLkhood_SEIR", rates, inf[i, ], lat[i, ],
                             rem, first_case_susceptibles)$ll)
    expect_equal(ours[i] + fixed$events[i],
                 native_seir("expLkhoodMH_fSEIR", rates, inf[i, ], lat[i, ],
                             rem, first_case_susceptibles)$ll)
  }
  infeasible <- which(!pieces$feasible)
  for (i in infeasible[seq_len(min(5, length(infeasible)))])
    expect_false(is_feasible_seir(inf[i, ], lat[i, ], rem))
})

test_that("expMH_SEIR and expMH_vSEIR sample the exact posterior with the first case drawn", {
  rem <- first_case_removals
  s <- first_case_susceptibles
  m <- 1
  priors <- list(infectionRate = c(10, 50), latencyRate = c(10, 10),
                 removalRate = c(10, 10), theta = c(0.5, 1))
  theta <- priors$theta
  init <- list(latencyTimes = c(-1, 0.2, 0.9),
               infectionTimes = c(-2, -0.5, 0.5), infectionRate = 0.2,
               latencyRate = 1, removalRate = 1)

  exact_posterior <- function(delta_known) {
    set.seed(1)
    N <- 400000
    beta <- rgamma(N, priors$infectionRate[1], priors$infectionRate[2])
    gamma <- rgamma(N, priors$removalRate[1], priors$removalRate[2])
    delta <- if (delta_known) rep(1 / m, N) else
      rgamma(N, priors$latencyRate[1], priors$latencyRate[2])
    infectious <- matrix(rexp(2 * N, gamma), N)
    latent <- matrix(rexp(2 * N, delta), N)
    lat <- inf <- matrix(0, N, 3)
    lat[, 2:3] <- rep(rem[2:3], each = N) - infectious
    inf[, 2:3] <- lat[, 2:3] - latent
    q1 <- gamma / 2 + theta[1]
    q2 <- delta / 2 + theta[2]
    g1 <- rexp(N, q1)
    g2 <- rexp(N, q2)
    lat[, 1] <- inf[, 2] - g1
    inf[, 1] <- lat[, 1] - g2
    pieces <- seir_process_terms(inf, lat, rem, s)
    loglik <- 2 * log(beta) + pieces$events - beta * pieces$pressure +
      rowSums(dexp(lat - inf, delta, log = TRUE)) +
      rowSums(dexp(rem[col(lat)] - lat, gamma, log = TRUE))
    log_proposal <- rowSums(dexp(infectious, gamma, log = TRUE)) +
      rowSums(dexp(latent, delta, log = TRUE)) +
      dexp(g1, q1, log = TRUE) + dexp(g2, q2, log = TRUE)
    # The samplers keep the cases' times in case order.
    inside <- pieces$feasible & inf[, 2] <= inf[, 3] & lat[, 2] <= lat[, 3]
    # theta: rates of exponential priors on the first case's infectious
    # and latent periods.
    log_prior_first <- -theta[1] * (rem[1] - lat[, 1]) - theta[2] * g2
    lw <- ifelse(inside, loglik + log_prior_first - log_proposal, -Inf)
    x <- cbind(beta = beta, gamma = gamma, delta = delta,
               infection = inf[, 1], latency = lat[, 1])
    if (delta_known) x <- x[, colnames(x) != "delta"]
    weighted_means(x, lw)
  }

  # expMH_SEIR keeps no mean times in its result: they are read from its
  # final table.
  run_seir <- function(seed) {
    set.seed(seed)
    settings <- first_case_settings()
    settings$verbose <- 1L
    out <- NULL
    printed <- utils::capture.output(
      out <- run_first_case("expMH_SEIR", priors, init, settings = settings))
    first <- grep("^[.]*\\s*0\\s+-?[0-9.]+\\s+-?[0-9.]+\\s+0$", printed,
                  value = TRUE)
    times <- as.numeric(strsplit(trimws(sub("^[.]+", "", first)),
                                 "\\s+")[[1]][2:3])
    c(beta = mean(out$infRateSEIR), gamma = mean(out$remRateSEIR),
      delta = mean(out$latRateSEIR), infection = times[1],
      latency = times[2])
  }
  run_vseir <- function(seed) {
    set.seed(seed)
    out <- run_first_case("expMH_vSEIR", priors, init)
    c(beta = mean(out$infRateSEIR), gamma = mean(out$remRateSEIR),
      infection = out$infectionTimes[1], latency = out$latencyTimes[1])
  }
  expect_exact_means(chain_means(run_seir, 1:8), exact_posterior(FALSE),
                     "expMH_SEIR")
  expect_exact_means(chain_means(run_vseir, 1:8), exact_posterior(TRUE),
                     "expMH_vSEIR")
})

test_that("expMH_fSEIR and gammaMH_fSEIR sample the exact posterior with the first case drawn", {
  rem <- first_case_removals
  s <- first_case_susceptibles
  m <- 1
  init <- list(latencyTimes = c(-1.6, -0.5, 0.7), infectionRate = 0.2,
               removalRate = 1, infectiousScale = 1, infectiousShape = 2)

  # Every latent period lasts m: the latent density is constant and the
  # ends of latency carry no event term. `period` draws the infectious
  # periods of cases 2 and 3 given the sampled parameters and gives the log
  # density of an infectious period; `q1` is the rate of the proposal of
  # the first case's gap, `log_prior_first` the log prior density of its
  # infectious period.
  exact_posterior <- function(draw_parameters, period, q1, log_prior_first) {
    set.seed(1)
    N <- 400000
    par <- draw_parameters(N)
    infectious <- period$draw(N, par)
    lat <- inf <- matrix(0, N, 3)
    lat[, 2:3] <- rep(rem[2:3], each = N) - infectious
    inf[, 2:3] <- lat[, 2:3] - m
    q <- q1(par)
    g1 <- rexp(N, q)
    lat[, 1] <- inf[, 2] - g1
    inf[, 1] <- lat[, 1] - m
    pieces <- seir_process_terms(inf, lat, rem, s, latency_ends = FALSE)
    loglik <- 2 * log(par$beta) + pieces$events -
      par$beta * pieces$pressure +
      rowSums(period$log_density(rem[col(lat)] - lat, par))
    log_proposal <- rowSums(period$log_density(infectious, par)) +
      dexp(g1, q, log = TRUE)
    inside <- pieces$feasible & lat[, 2] <= lat[, 3]
    lw <- ifelse(inside, loglik + log_prior_first(rem[1] - lat[, 1]) -
                   log_proposal, -Inf)
    x <- cbind(as.data.frame(par), infection = inf[, 1],
               latency = lat[, 1])
    weighted_means(as.matrix(x), lw)
  }

  exp_priors <- list(infectionRate = c(10, 50), removalRate = c(10, 10),
                     theta = c(0.5, 0))
  exact_exp <- exact_posterior(
    function(N) list(beta = rgamma(N, 10, 50), gamma = rgamma(N, 10, 10)),
    list(draw = function(N, par) matrix(rexp(2 * N, par$gamma), N),
         log_density = function(d, par) dexp(d, par$gamma, log = TRUE)),
    function(par) par$gamma / 2 + exp_priors$theta[1],
    function(d) -exp_priors$theta[1] * d)
  run_fseir <- function(seed) {
    set.seed(seed)
    out <- run_first_case("expMH_fSEIR", exp_priors, init)
    c(beta = mean(out$infRateSEIR), gamma = mean(out$remRateSEIR),
      infection = out$infectionTimes[1], latency = out$latencyTimes[1])
  }
  expect_exact_means(chain_means(run_fseir, 1:8), exact_exp, "expMH_fSEIR")

  # Gamma periods of shape a and rate lambda. The shape's prior pair is
  # read as (rate, shape): gamma with mean 2 and sd 0.45, well inside the
  # slice sampler's domain [0.01, 100]. theta is the (shape, rate) of a
  # gamma prior on the first case's infectious period.
  gamma_priors <- list(infectionRate = c(10, 50),
                       infectiousScale = c(10, 10),
                       infectiousShape = c(10, 20), theta = c(2, 0.5))
  theta <- gamma_priors$theta
  exact_gamma <- exact_posterior(
    function(N) list(beta = rgamma(N, 10, 50), lambda = rgamma(N, 10, 10),
                     shape = rgamma(N, 20, 10)),
    list(draw = function(N, par) {
           matrix(rgamma(2 * N, par$shape, par$lambda), N)
         },
         log_density = function(d, par) {
           dgamma(d, par$shape, par$lambda, log = TRUE)
         }),
    function(par) par$lambda / 2 + theta[2],
    function(d) dgamma(d, theta[1], theta[2], log = TRUE))
  run_gamma <- function(seed) {
    set.seed(seed)
    out <- run_first_case("gammaMH_fSEIR", gamma_priors, init,
                          iterations = 60000L)
    c(beta = mean(out$infRateSEIR), lambda = mean(out$infScaleSEIR),
      shape = mean(out$infShapeSEIR), infection = out$infectionTimes[1],
      latency = out$latencyTimes[1])
  }
  expect_exact_means(chain_means(run_gamma, 1:8), exact_gamma,
                     "gammaMH_fSEIR")
})
