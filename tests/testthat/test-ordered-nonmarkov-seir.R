# gammaMH_fSEIR and weibullMH_fSEIR: their likelihoods through .C, the
# samplers through .Call, and seir_mcmc(engine = "ordered") with gamma and Weibull periods.

fseir_periods <- c("gamma", "weibull")
fseir_sampler <- function(period) paste0(period, "MH_fSEIR")
fseir_likelihood <- function(period) paste0(period, "Likelihood_fSEIR")

# The gamma samplers read the shape prior as (rate, shape), the Weibull
# ones as (shape, rate): both pairs below are a nearly flat prior.
fseir_priors <- function(period) {
  priors <- list(infectionRate = c(1, 1), infectiousScale = c(1, 1),
                 infectiousShape = if (period == "gamma") c(0.001, 1) else
                   c(1, 0.001))
  if (period == "gamma") priors$theta <- c(1, 0)
  priors
}

fseir_init <- function(shape = 1, scale = 1, latency = small_init()$latencyTimes) {
  list(latencyTimes = latency, infectionRate = 0.1, infectiousScale = scale,
       infectiousShape = shape)
}

run_fseir <- function(period, iterations, init = fseir_init(),
                      priors = fseir_priors(period), ...) {
  run_native(fseir_sampler(period), iterations, init = init, priors = priors,
             ...)
}

test_that("with shape 1 both likelihoods equal the exponential one", {
  lat <- small_init()$latencyTimes
  for (period in fseir_periods) {
    for (m in c(1, 0.4)) {
      exp_form <- native_seir("expLkhoodMH_fSEIR", c(0.1, 1 / m, 0.7),
                              lat - m, lat, small_removals, 10)
      form <- native_seir(fseir_likelihood(period), c(0.1, 1 / m, 0.7, 1),
                          lat - m, lat, small_removals, 10)
      expect_equal(form, exp_form, tolerance = 1e-12, label = period)
      expect_true(is.finite(form$ll))
    }
  }
})

test_that("the likelihoods match a hand-computed history", {
  # One case infected at -3, infectious at -2, removed at 0; S = 3 after
  # the first infection, beta = 0.2, m = 1, lambda = 0.5, shape 2. The
  # integral term is 0.2 * 3 * 1 * 2, the latent term log(1) - 1, and the
  # period of 2 has gamma log density 2 log 0.5 + log 2 - 1 and Weibull
  # log density log 2 + log 0.5 + log 2 - 0.5 * 2^2.
  cases <- list(
    list("gamma", ll = -1.2 - 1 - log(2) - 1, statistic = 2),
    list("weibull", ll = -1.2 - 1 + log(2) - 2, statistic = 4)
  )
  for (case in cases) {
    out <- native_seir(fseir_likelihood(case[[1]]), c(0.2, 1, 0.5, 2), -3, -2,
                       0, 3)
    expect_equal(out$ll, case$ll, label = case[[1]])
    expect_equal(out$pressure, 6)
    expect_equal(out$infectious, case$statistic)
    expect_identical(out$codes, c(3L, 2L, 1L))
    # A removal before the end of latency is impossible.
    late <- native_seir(fseir_likelihood(case[[1]]), c(0.2, 1, 0.5, 2), -1,
                        0, -0.5, 3)
    expect_identical(late$ll, -Inf)
  }
})

# One iteration after another in R, draw for draw, from the same seed.
replay_fseir <- function(period, iterations, init = fseir_init(),
                         priors = fseir_priors(period),
                         settings = seir_settings(6),
                         rem = small_removals, s = 10L) {
  n <- length(rem)
  m <- settings$fixedLatent
  o <- settings$minInfPeriod
  P <- settings$minimumLikelyInfectionTime
  gamma_period <- period == "gamma"
  u <- gamma_period && settings$updateIniInfGibbs != 0
  # Susceptibles between the first and the second infection.
  first_gap <- s + sum(rem == 0) - 1
  routine <- get(paste0("C_", fseir_likelihood(period)),
                 asNamespace("contagium"))
  lik <- function(par, inf, lat) {
    .C(routine, par, inf, lat, rem, s, n, n, P = 0, D = 0, ll = 0,
       double(3 * n), integer(3 * n), integer(3 * n + 1),
       integer(3 * n + 1), integer(3 * n + 1))
  }
  feasible <- function(inf, lat) {
    .Call(contagium:::C_feasible_SEIR, inf, lat, rem, n)
  }
  sp <- priors$infectiousShape
  density <- function(x, lambda, lat) {
    d <- rem - lat
    if (gamma_period) {
      (sp[2] - 1) * log(x) + n * x * log(lambda) - n * lgamma(x) -
        sp[1] * x + sum((x - 1) * log(d) - lambda * d)
    } else {
      (n + sp[1] - 1) * log(x) - sp[2] * x +
        sum((x - 1) * log(d) - lambda * d^x)
    }
  }
  lat <- init$latencyTimes
  inf <- lat - m
  beta <- init$infectionRate
  lambda <- init$infectiousScale
  a <- init$infectiousShape
  state <- lik(c(beta, 1 / m, lambda, a), inf, lat)
  out <- list(beta = numeric(0), lambda = numeric(0), shape = numeric(0),
              ll = numeric(0), accepted = 0L)
  for (i in seq_len(iterations)) {
    beta <- rgamma(1, n - 1 + priors$infectionRate[1],
                   scale = 1 / (state$P + priors$infectionRate[2]))
    lambda <- rgamma(1, (if (gamma_period) n * a else n) +
                       priors$infectiousScale[1],
                     scale = 1 / (state$D + priors$infectiousScale[2]))
    f <- function(x) density(x, lambda, lat)
    y <- f(a) - rexp(1)
    v <- runif(1)
    L <- max(a - v, 0.01)
    R <- min(a - v + 1, 100)
    J <- floor(10 * runif(1))
    K <- 9 - J
    while (J > 0 && y < f(L)) { L <- max(L - 1, 0.01); J <- J - 1 }
    while (K > 0 && y < f(R)) { R <- min(R + 1, 100); K <- K - 1 }
    lo <- L
    hi <- R
    x <- lo + runif(1) * (hi - lo)
    while (f(x) <= y) {
      x <- lo + runif(1) * (hi - lo)
      if (x < a) lo <- x else hi <- x
    }
    a <- x
    par <- c(beta, 1 / m, lambda, a)
    ll_cur <- lik(par, inf, lat)$ll
    U <- runif(1)
    j <- 1 + if (u) ceiling(U * (n - 1)) else floor(U * n)
    latest <- rem[j] - o
    bounds <- if (rem[j] == 0) c(P + m, inf[j + 1]) else
      if (j == 2) c(lat[1] + m, min(lat[3], latest)) else
        if (j == n) c(lat[j - 1], latest) else
          c(lat[j - 1], min(lat[j + 1], latest))
    repeat {
      prop_lat <- lat
      prop_lat[j] <- runif(1, bounds[1], bounds[2])
      if (feasible(prop_lat - m, prop_lat)) break
    }
    ll_new <- lik(par, prop_lat - m, prop_lat)$ll
    if (ll_new - ll_cur > log(runif(1))) {
      lat <- prop_lat
      inf <- lat - m
      out$accepted <- out$accepted + 1L
    }
    if (u) {
      x <- rem[1]
      while (x > inf[2]) {
        x <- rem[1] - rgamma(1, a - 1 + priors$theta[1],
                             scale = 1 / (first_gap * beta + lambda +
                                            priors$theta[2]))
      }
      lat[1] <- x
      inf[1] <- x - m
    }
    state <- lik(par, inf, lat)
    out$beta[i] <- beta
    out$lambda[i] <- lambda
    out$shape[i] <- a
    out$ll[i] <- state$ll
  }
  out$lat <- lat
  out
}

test_that("the samplers make their draws in the documented order", {
  for (period in fseir_periods) {
    set.seed(11)
    native <- run_fseir(period, 12)
    set.seed(11)
    replayed <- replay_fseir(period, 12)
    expect_equal(native$infRateSEIR, replayed$beta, label = period)
    expect_equal(native$infScaleSEIR, replayed$lambda, label = period)
    expect_equal(native$infShapeSEIR, replayed$shape, label = period)
    expect_equal(native$logLikelihood, replayed$ll, label = period)
    expect_identical(native$acceptanceRate, replayed$accepted)
    set.seed(11)
    last <- run_fseir(period, 12, burn_in = 12, size = 1L)
    expect_equal(last$latencyTimes, replayed$lat, label = period)
  }
  # Tight limits: the first case proposed too, and a minimum period.
  moving <- seir_settings(6, updateIniInfGibbs = 0L, minInfPeriod = 0.5,
                          minimumLikelyInfectionTime = -4, fixedLatent = 0.7)
  init <- fseir_init(shape = 1.5, scale = 2)
  set.seed(12)
  native <- run_fseir("gamma", 15, init = init, settings = moving)
  set.seed(12)
  replayed <- replay_fseir("gamma", 15, init = init, settings = moving)
  expect_equal(native$infShapeSEIR, replayed$shape)
  expect_equal(native$logLikelihood, replayed$ll)
  expect_identical(native$acceptanceRate, replayed$accepted)
  # The first case's draw with a tie at the first removal (one more
  # susceptible before case 2's infection) and with no removal at 0 (one
  # fewer; the draw counts back from the first removal).
  others <- list(
    list(rem = c(0, 0, 1.5, 3, 4.5, 6),
         lat = c(-3.5, -2, 0.5, 2, 3.5, 5)),
    list(rem = small_removals + 2, lat = c(-0.5, 1.5, 3, 4.5, 6, 7.5)))
  for (case in others) {
    init <- fseir_init(latency = case$lat)
    set.seed(13)
    native <- run_fseir("gamma", 15, init = init, removals = case$rem,
                        burn_in = 15, size = 1L)
    set.seed(13)
    replayed <- replay_fseir("gamma", 15, init = init, rem = case$rem)
    expect_equal(native$infRateSEIR, replayed$beta[15])
    expect_equal(native$logLikelihood, replayed$ll[15])
    expect_equal(native$latencyTimes, replayed$lat)
  }
})

test_that("the samplers follow set.seed and return their layout", {
  for (period in fseir_periods) {
    set.seed(5)
    a <- run_fseir(period, 300)
    set.seed(5)
    b <- run_fseir(period, 300)
    set.seed(6)
    c <- run_fseir(period, 300)
    expect_identical(a, b)
    expect_false(identical(a$infShapeSEIR, c$infShapeSEIR))
    expect_named(a, c("logLikelihood", "infRateSEIR", "infScaleSEIR",
                      "infShapeSEIR", "infectionTimes", "latencyTimes",
                      "acceptanceRate"))
    expect_length(a$infShapeSEIR, 300)
    expect_length(a$latencyTimes, 6)
    expect_type(a$acceptanceRate, "integer")
    expect_true(a$acceptanceRate > 0 && a$acceptanceRate <= 300)
    expect_true(all(is.finite(a$logLikelihood)))
  }
})

test_that("every kept history is feasible, ordered and inside the bounds", {
  limited <- seir_settings(6, minInfPeriod = 0.3,
                           minimumLikelyInfectionTime = -4)
  for (period in fseir_periods) {
    states <- states_after(fseir_sampler(period), 40, seed = 8,
                           settings = limited, init = fseir_init(),
                           priors = fseir_priors(period))
    for (s in states) {
      expect_true(is_feasible_seir(s$inf, s$lat, small_removals))
      expect_equal(s$lat - s$inf, rep(1, 6))
      expect_false(is.unsorted(s$lat))
      expect_true(all(small_removals[-1] - s$lat[-1] >= 0.3))
    }
    first <- vapply(states, function(s) s$lat[1], 0)
    second_infection <- vapply(states, function(s) s$inf[2], 0)
    expect_true(all(first <= second_infection))
    moved <- vapply(states[-1], function(s) s$lat[4], 0) !=
      vapply(states[-40], function(s) s$lat[4], 0)
    expect_true(any(moved), label = period)
    if (period == "gamma") {
      # Drawn afresh every iteration, below the time origin.
      expect_true(all(diff(first) != 0))
      expect_true(all(first < 0))
    } else {
      # Proposed like the others, from the earliest infection time plus m.
      expect_true(any(diff(first) == 0) && any(diff(first) != 0))
      expect_true(all(first >= -4 + 1))
    }
  }
})

test_that("the first case's direct draw counts back from the first removal and stops at case 2's infection", {
  # First removal at 2, case 2 infected at or after 0: the first case's
  # infectious period is the gamma variate, so its end of latency falls
  # below 2 and at or below case 2's infection, often after 0.
  rem <- small_removals + 2
  lat <- c(-0.5, 1.5, 3, 4.5, 6, 7.5)
  states <- states_after("gammaMH_fSEIR", 30, seed = 4, removals = rem,
                         init = fseir_init(latency = lat),
                         priors = fseir_priors("gamma"))
  first <- vapply(states, function(s) s$lat[1], 0)
  for (s in states) {
    expect_lte(s$lat[1], s$inf[2])
    expect_lt(s$lat[1], rem[1])
    expect_equal(s$inf[1], s$lat[1] - 1)
    expect_true(is_feasible_seir(s$inf, s$lat, rem))
  }
  expect_true(all(diff(first) != 0)) # drawn afresh every iteration
  expect_true(any(first > 0))
  # Case 2 infected before 0: case 1 becomes infectious at or before then.
  states <- states_after("gammaMH_fSEIR", 30, seed = 4,
                         init = fseir_init(),
                         priors = fseir_priors("gamma"))
  expect_true(all(vapply(states, function(s) s$lat[1] <= s$inf[2], TRUE)))
  expect_true(all(vapply(states, function(s) s$inf[2] < 0, TRUE)))
})

test_that("the shape chain stays in [0.01, 100] and moves", {
  for (period in fseir_periods) {
    for (shape in c(0.01, 1, 100)) {
      set.seed(2)
      out <- run_fseir(period, 300, init = fseir_init(shape = shape))
      a <- out$infShapeSEIR
      expect_true(all(a >= 0.01 & a <= 100), label = paste(period, shape))
      expect_gt(length(unique(a)), 250)
      expect_false(any(a == shape))
    }
  }
})

test_that("entry checks and the bounded redraw name the value at fault", {
  infeasible <- small_init()$latencyTimes
  infeasible[4] <- 4.4 # infected at 3.4, when no case is infectious
  no_period <- small_init()$latencyTimes
  no_period[6] <- 7.5
  shifted <- list(removals = small_removals + 0.5,
                  init = fseir_init(latency = small_init()$latencyTimes + 0.5))
  cases <- list(
    list(fseir_periods, list(removals = c(0, 1.5),
                             init = fseir_init(latency = c(-1, 0.5))),
         "needs at least 3 removal times, got 2"),
    list(fseir_periods, list(init = fseir_init(shape = 0.005)),
         "infectiousShape must lie in \\[0.01, 100\\], got 0.005"),
    list(fseir_periods, list(init = fseir_init(shape = 100.5)),
         "\\[0.01, 100\\], got 100.5"),
    list(fseir_periods, list(init = fseir_init(latency = infeasible)),
         "infection of individual 3 at 3.4 finds no infective"),
    list(fseir_periods, list(init = fseir_init(latency = no_period)),
         "infectious period of individual 5 must be positive"),
    list("gamma", list(init = fseir_init(shape = 0.5),
                       priors = list(infectionRate = c(1, 1),
                                     infectiousScale = c(1, 1),
                                     infectiousShape = c(0.001, 1),
                                     theta = c(0.4, 0))),
         "infectiousShape - 1 \\+ theta\\[1\\] must be positive.*0.5 - 1 \\+ 0.4"),
    list("gamma", list(removals = small_removals - 1,
                       init = fseir_init(latency = small_init()$latencyTimes - 1)),
         "first removal time at or after 0, not -1"),
    list("weibull", shifted, "removal time must be 0.0, not 0.5"),
    # A rate of a million leaves no chance of reaching case 2's infection.
    list("gamma", list(priors = list(infectionRate = c(1, 1),
                                     infectiousScale = c(1, 1),
                                     infectiousShape = c(0.001, 1),
                                     theta = c(1, 1e6))),
         "no draw of the latency time of individual 0 at or below the infection time of individual 1 \\(-?[0-9.]+\\) in 1000000 attempts")
  )
  for (case in cases) {
    for (period in case[[1]]) {
      args <- utils::modifyList(list(priors = fseir_priors(period)),
                                case[[2]])
      expect_error(do.call(run_fseir, c(list(period, 10), args)),
                   paste0(fseir_sampler(period), ": .*", case[[3]]),
                   label = paste(period, case[[3]]))
    }
  }
  # Limits of the direct draw that the run itself can break: a prior that
  # pulls the shape towards 0.01 takes shape - 1 + theta[1] below 0, and a
  # negative theta[2] can make the draw's rate negative.
  drift <- list(infectionRate = c(1, 1), infectiousScale = c(1, 1),
                infectiousShape = c(1000, 1), theta = c(0.5, 0))
  expect_error(run_fseir("gamma", 50, priors = drift),
               "gammaMH_fSEIR: the draw of the first latency time needs infectiousShape - 1 \\+ theta\\[1\\] > 0, got 0.[0-9]+ - 1 \\+ 0.5")
  negative <- fseir_priors("gamma")
  negative$theta <- c(1, -1e6)
  expect_error(run_fseir("gamma", 10, priors = negative),
               "susceptibles \\* infectionRate \\+ infectiousScale \\+ theta\\[2\\] > 0, got [0-9.]+ \\+ .* \\+ -1e\\+06")
  # The first case of the gamma sampler can be proposed instead, and then
  # the direct draw's limits do not apply.
  still <- seir_settings(6, updateIniInfGibbs = 0L)
  priors <- fseir_priors("gamma")
  priors$theta <- c(0.4, 0)
  expect_silent(run_fseir("gamma", 10, init = fseir_init(shape = 0.5),
                          priors = priors, settings = still))
  priors$theta <- NULL
  expect_error(run_fseir("gamma", 10, priors = priors),
               "priors has no element \"theta\"")
})

epidemic <- function(period, seed = 7) {
  set.seed(seed)
  simulate_seir(120, beta = 0.02, latent = latent_fixed(1), period = period,
                rate = if (period == "gamma") 2 else 0.5, shape = 2,
                min_cases = 30)
}

test_that("seir_mcmc fits gamma and Weibull periods with a fixed latent period", {
  for (period in fseir_periods) {
    epi <- epidemic(period)
    set.seed(1)
    # The first case is proposed; its direct draw is tested below.
    fit <- ordered_seir_mcmc(epi$removal_times, 120, latent = latent_fixed(1),
                     period = period, iterations = 600, burn_in = 100,
                     thin = 2, update_first = FALSE, chains = 1)
    expect_s3_class(fit, "contagium_fit")
    expect_identical(fit$sampler, fseir_sampler(period))
    expect_identical(fit$period, period)
    expect_identical(colnames(fit$chains), c("beta", "theta", "shape"))
    expect_identical(coda::niter(fit$chains), 250L)
    draws <- as.matrix(fit$chains)
    expect_true(all(draws[, "shape"] >= 0.01 & draws[, "shape"] <= 100))
    mean_period <- if (period == "gamma") {
      draws[, "shape"] / draws[, "theta"]
    } else {
      gamma(1 + 1 / draws[, "shape"]) * draws[, "theta"]^(-1 / draws[, "shape"])
    }
    expect_equal(summary(fit)["R0", "mean"],
                 mean(draws[, "beta"] * 120 * mean_period))
    expect_true(all(fit$latency_times <= epi$removal_times))
    expect_equal(fit$latency_times - fit$infection_times,
                 rep(1, length(epi$removal_times)))
    expect_true(fit$accepted > 0)
    expect_output(print(fit), paste0("SEIR epidemic, ", period,
                                     " infectious periods \\(",
                                     fseir_sampler(period), "\\)"))
    expect_output(print(fit), "Latent periods: fixed length 1", fixed = TRUE)
    pdf(NULL)
    expect_invisible(plot(fit))
    dev.off()
    # set.seed gives the same fit.
    set.seed(1)
    again <- ordered_seir_mcmc(epi$removal_times, 120, latent = latent_fixed(1),
                       period = period, iterations = 600, burn_in = 100,
                       thin = 2, update_first = FALSE, chains = 1)
    expect_identical(as.matrix(again$chains), draws)
  }
})

test_that("seir_mcmc passes the shape prior in each sampler's order", {
  # c(shape, rate) for both periods: a tight prior around 4 (read the
  # wrong way round it would centre on 0.25).
  for (period in fseir_periods) {
    epi <- epidemic(period)
    set.seed(9)
    fit <- ordered_seir_mcmc(epi$removal_times, 120, latent = latent_fixed(1),
                     period = period, iterations = 1500, burn_in = 500,
                     priors = list(infectious_shape = c(40000, 10000)),
                     update_first = FALSE, chains = 1, thin = 1)
    expect_equal(mean(as.matrix(fit$chains)[, "shape"]), 4, tolerance = 0.05,
                 label = period)
  }
})

test_that("seir_mcmc refuses bad gamma and Weibull settings by argument", {
  epi <- epidemic("gamma")
  r <- epi$removal_times
  run <- function(...) {
    ordered_seir_mcmc(r, 120, iterations = 10, burn_in = 1, chains = 1, thin = 1, ...)
  }
  fixed <- latent_fixed(1)
  expect_error(run(period = "gamma"),
               "`period` \"gamma\" infectious periods need a fixed latent")
  expect_error(run(latent = latent_exponential(mean = 1), period = "weibull"),
               "`period` .* only \"exponential\" is available")
  expect_error(run(latent = fixed, period = "lognormal"),
               "`period` must be one of")
  expect_error(run(latent = fixed, period = "weibull", update_first = TRUE),
               "`update_first` must be FALSE with Weibull")
  expect_s3_class(run(latent = fixed, period = "weibull",
                      update_first = FALSE), "contagium_fit")
  expect_error(run(latent = fixed, period = "gamma", update_first = TRUE,
                   priors = list(theta = c(0.5, 0))),
               "`priors\\$theta` must have a first element .* above 0.99")
  # By default the first case is proposed, and the draw's prior is free.
  expect_s3_class(run(latent = fixed, period = "gamma",
                      priors = list(theta = c(0.5, 0))), "contagium_fit")
  expect_error(run(latent = fixed, period = "weibull",
                   priors = list(theta = c(1, 0))),
               "`priors` has unknown element 'theta'")
  expect_error(run(latent = fixed, period = "gamma",
                   priors = list(removal_rate = c(1, 1))),
               "`priors` has unknown element 'removal_rate'")
  expect_error(run(latent = fixed, period = "gamma",
                   init = list(removal_rate = 1)),
               "`init` has unknown element 'removal_rate'")
  expect_error(run(latent = fixed, period = "weibull",
                   init = list(infectious_shape = 101)),
               "`init\\$infectious_shape` must lie in \\[0.01, 100\\]")
  expect_error(run(latent = fixed, period = "gamma",
                   init = list(infectious_scale = -1)),
               "`init\\$infectious_scale` must be a single positive number")
  expect_error(run(latent = fixed, period = "gamma",
                   priors = list(infectious_shape = 1)),
               "`priors\\$infectious_shape` must be a pair")
  # Case 6 becomes infectious at its removal.
  expect_error(ordered_seir_mcmc(c(0, 1, 2, 3, 5, 5), 10, latent = latent_fixed(0.5),
                         period = "gamma", iterations = 10, burn_in = 1,
                         init = list(latency_times = c(-1.5, -0.5, 0.5, 1.5,
                                                       3.5, 5))),
               "`init\\$latency_times` gives case 6 no infectious period")
  # A direct draw that cannot reach case 2's infection stops the run.
  expect_error(run(latent = fixed, period = "gamma", update_first = TRUE,
                   priors = list(theta = c(1, 1e6))),
               paste("gammaMH_fSEIR: no draw of the latency time of",
                     "individual 0 .* in 1000000 attempts .*",
                     "`update_first = FALSE` moves the first case"))
})

test_that("seir_mcmc draws the first case directly under gamma periods", {
  # A latent period short beside the infectious periods keeps case 2's
  # infection within easy reach of the draw.
  set.seed(7)
  epi <- simulate_seir(120, beta = 0.02, latent = latent_fixed(0.2),
                       period = "gamma", rate = 2, shape = 2, min_cases = 30)
  set.seed(3)
  fit <- ordered_seir_mcmc(epi$removal_times, 120, latent = latent_fixed(0.2),
                   period = "gamma", iterations = 1000, burn_in = 50,
                   update_first = TRUE, chains = 1, thin = 1)
  expect_true(all(is.finite(fit$log_likelihood)))
  # Before the first removal and, on average, before case 2's infection.
  expect_lt(fit$latency_times[1], epi$removal_times[1])
  expect_lt(fit$latency_times[1], fit$infection_times[2])
})
