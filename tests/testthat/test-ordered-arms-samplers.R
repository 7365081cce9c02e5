# gammaMH_SIRars and weibullMH_SIRars through .Call: the twins of the slice
# samplers whose shape is drawn by ARMS on [2^-52, 10].

periods <- c("gamma", "weibull")

run_ars <- function(period, args, iterations, ...) {
  run_nonmarkov(period, args, iterations, ..., shape_sampler = "arms")
}

# Seeds both generators, so that a run is reproducible.
seed_both <- function(seed) {
  set.seed(seed)
  arms_seed(seed)
}

test_that("a start above 10 is replaced at once and no shape exceeds 10", {
  for (period in periods) {
    o <- small_outbreak(period)
    args <- native_args(period, o$removal, o$susceptibles, o$times,
                        shape = 25)
    seed_both(2)
    out <- run_ars(period, args, 400)
    expect_named(out, c("logLikelihood", "infRateSIR", "infScaleSIR",
                        "infShapeSIR", "infectionTimes", "acceptanceRate"))
    a <- out$infShapeSIR
    expect_lt(a[1], 10)
    expect_true(all(a > 0 & a <= 10), label = period)
    # The shape moves at every iteration: each ARMS draw is new.
    expect_equal(length(unique(a)), 400, label = period)
    expect_true(all(is.finite(out$logLikelihood)))
    expect_gt(out$acceptanceRate[1], 0)
    expect_identical(out$acceptanceRate[2], 0L)
  }
})

test_that("runs repeat under both seeds; set.seed alone does not fix them", {
  for (period in periods) {
    o <- small_outbreak(period)
    args <- native_args(period, o$removal, o$susceptibles, o$times)
    seed_both(5)
    first <- run_ars(period, args, 200)
    seed_both(5)
    second <- run_ars(period, args, 200)
    expect_identical(first, second)
    # Same R seed, ARMS generator moved on by the runs above.
    set.seed(5)
    third <- run_ars(period, args, 200)
    expect_false(identical(first$infShapeSIR, third$infShapeSIR))
    # Same R seed, another ARMS seed.
    set.seed(5)
    arms_seed(6)
    fourth <- run_ars(period, args, 200)
    expect_false(identical(first$infShapeSIR, fourth$infShapeSIR))
  }
})

test_that("iteration 1 draws beta and theta as the slice twin does", {
  # The ARMS update takes no variate of R's generator, so the two samplers
  # part only after the shape update of iteration 1.
  for (period in periods) {
    o <- small_outbreak(period)
    args <- native_args(period, o$removal, o$susceptibles, o$times,
                        shape = 1.3)
    set.seed(11)
    slice <- run_nonmarkov(period, args, 20)
    set.seed(11)
    ars <- run_ars(period, args, 20)
    expect_identical(ars$infRateSIR[1], slice$infRateSIR[1])
    expect_identical(ars$infScaleSIR[1], slice$infScaleSIR[1])
    expect_false(ars$infShapeSIR[1] == slice$infShapeSIR[1])
    expect_false(identical(ars$infRateSIR[-1], slice$infRateSIR[-1]))
  }
})

# The R draws of the ARMS twins replayed in R, with the shapes taken from
# the native chain (ARMS uses no variate of R's generator): beta, theta,
# the chosen case, its proposal within the general bounds (gamma) or the
# Weibull sampler's bounds, the test, and the gamma twin's I_0 = I_1 - X.
replay_ars <- function(period, args, shapes) {
  removal <- args$removal
  n <- length(removal)
  p <- args$susceptibles
  I <- args$init$infectionTimes
  a <- args$init$infectiousShape
  D <- args$settings$infectedBeforeDay
  m <- args$settings$minimumLikelyInfectionTime
  first_prior <- args$priors$theta
  routine <- if (period == "gamma") contagium:::C_gammaLikelihood_SIR else
    contagium:::C_weibullLikelihood_SIR
  lik <- function(x, par) {
    .C(routine, par, x, removal, as.integer(p), n, n, P = double(1),
       Q = double(1), l = double(1), double(2 * n), integer(2 * n),
       integer(2 * n + 1), integer(2 * n + 1))
  }
  state <- lik(I, c(args$init$infectionRate, args$init$infectiousScale, a))
  out <- list(beta = numeric(0), theta = numeric(0), accepted = 0L)
  for (i in seq_along(shapes)) {
    beta <- rgamma(1, args$priors$infectionRate[1] + n - 1,
                   scale = 1 / (args$priors$infectionRate[2] + state$P))
    theta_shape <- args$priors$infectiousScale[1] +
      if (period == "gamma") n * a else n
    theta <- rgamma(1, theta_shape,
                    scale = 1 / (args$priors$infectiousScale[2] + state$Q))
    a <- shapes[i]
    par <- c(beta, theta, a)
    l_cur <- lik(I, par)$l
    k <- if (period == "gamma") ceiling(runif(1) * (n - 1)) else
      floor(runif(1) * n)
    j <- k + 1
    if (period == "weibull" && removal[j] == 0) {
      bounds <- c(m, I[j + 1])
    } else if (k == n - 1) {
      bounds <- c(I[j - 1], D[j])
    } else {
      bounds <- c(I[j - 1], min(D[j], I[j + 1]))
    }
    V <- I
    V[j] <- runif(1, bounds[1], bounds[2])
    if (log(runif(1)) < lik(V, par)$l - l_cur) {
      I <- V
      out$accepted <- out$accepted + 1L
    }
    if (period == "gamma") {
      I[1] <- I[2] - rgamma(1, a + first_prior[1] - 1,
                            scale = 1 / (p * beta + theta + first_prior[2]))
    }
    state <- lik(I, par)
    out$beta[i] <- beta
    out$theta[i] <- theta
  }
  out$times <- I
  out$l <- state$l
  out
}

test_that("the ARMS twins draw from R's generator in the documented order", {
  for (period in periods) {
    o <- small_outbreak(period)
    args <- native_args(period, o$removal, o$susceptibles, o$times,
                        shape = 1.3, scale = 0.9)
    seed_both(17)
    native <- run_ars(period, args, 25)
    set.seed(17)
    expected <- replay_ars(period, args, native$infShapeSIR)
    expect_equal(native$infRateSIR, expected$beta, tolerance = 1e-12)
    expect_equal(native$infScaleSIR, expected$theta, tolerance = 1e-12)
    expect_equal(native$logLikelihood[25], expected$l, tolerance = 1e-12)
    expect_equal(native$acceptanceRate[1], expected$accepted)
    seed_both(17)
    last <- run_ars(period, args, 25, burn_in = 25, sample_size = 1)
    expect_equal(last$infectionTimes, expected$times, tolerance = 1e-12)
  }
})

# The state after each of iterations 1 to k of one run: runs of 1, 2, ...,
# k iterations from the same seeds, keeping the last iteration only.
ars_trajectory <- function(period, args, k, seed = 6) {
  t(vapply(seq_len(k), function(i) {
    seed_both(seed)
    run_ars(period, args, i, burn_in = i, sample_size = 1)$infectionTimes
  }, numeric(length(args$removal))))
}

test_that("infection times stay ordered, the first before the second", {
  for (period in periods) {
    o <- small_outbreak(period)
    args <- native_args(period, o$removal, o$susceptibles, o$times)
    path <- ars_trajectory(period, args, 200)
    expect_true(all(apply(path, 1, function(x) !is.unsorted(x))),
                label = paste(period, "order of all cases"))
    bounds <- args$settings$infectedBeforeDay
    expect_true(all(t(path[, -1]) <= bounds[-1]), label = period)
    first <- path[, 1]
    if (period == "gamma") {
      # Redrawn at every iteration, strictly before the second infection.
      expect_true(all(diff(first) != 0))
      expect_true(all(first < path[, 2]))
    } else {
      expect_true(all(first >= args$settings$minimumLikelyInfectionTime))
    }
  }
})

test_that("gamma twin: cases removed at time 0 are bounded by neighbours", {
  # Cases 0 to 2 removed at time 0. The slice twin proposes cases 1 and 2
  # from the earliest likely time m up to the next infection; the ARMS twin
  # keeps them between their neighbours and never reads m.
  removal <- c(0, 0, 0, 1, 1.5, 2.5, 3, 4)
  times <- c(-3, -2.5, -2, -1.5, 0.5, 1, 2, 2.8)
  args <- native_args("gamma", removal, 30L, times)
  path <- ars_trajectory("gamma", args, 150)
  expect_true(all(apply(path, 1, function(x) !is.unsorted(x))))
  expect_true(all(path[, 2:3] <= 0))
  # Cases 1 and 2 do move.
  expect_true(all(apply(path[, 2:3], 2, function(x) length(unique(x)) > 5)))
  far <- args
  far$settings$minimumLikelyInfectionTime <- -1e6
  seed_both(3)
  near_run <- run_ars("gamma", args, 100)
  seed_both(3)
  far_run <- run_ars("gamma", far, 100)
  expect_identical(near_run, far_run)
  set.seed(3)
  slice_near <- run_nonmarkov("gamma", args, 100)
  set.seed(3)
  slice_far <- run_nonmarkov("gamma", far, 100)
  expect_false(identical(slice_near$infectionTimes, slice_far$infectionTimes))
  # All removals at time 0: the ARMS twin runs, the others refuse.
  tied <- native_args("gamma", rep(0, 4), 10L, c(-4, -3, -2, -1))
  seed_both(4)
  out <- run_ars("gamma", tied, 50)
  expect_true(all(is.finite(out$logLikelihood)))
  expect_error(run_nonmarkov("gamma", tied, 50),
               "last removal time must not be 0")
  tied_weibull <- native_args("weibull", rep(0, 4), 10L, c(-4, -3, -2, -1))
  expect_error(run_ars("weibull", tied_weibull, 50),
               "weibullMH_SIRars: .*last removal time must not be 0")
})

test_that("a shape density that is never log-concave leaves the shape at 1", {
  # Fixed periods of length 1 and a Weibull shape prior of shape -5: the log
  # density -4 log(a) - a is convex, every ARMS call fails, and the shape
  # is the sample slot's first content, 1, whatever the start.
  args <- native_args("weibull", c(0, 1), 5L, c(-1, 0), missing = 0L,
                      shape = 25)
  args$priors$infectiousShape <- c(-5, 1)
  seed_both(1)
  out <- run_ars("weibull", args, 30)
  expect_identical(out$infShapeSIR, rep(1, 30))
  # Gamma: a prior of shape -10, read as element 2, makes the log density
  # convex on (0, 5).
  gamma_args <- native_args("gamma", c(0, 1), 5L, c(-1, 0), missing = 0L,
                            shape = 25)
  gamma_args$priors$infectiousShape <- c(0, -10)
  seed_both(1)
  out <- run_ars("gamma", gamma_args, 30)
  expect_identical(out$infShapeSIR, rep(1, 30))
})

test_that("entry checks of the ARMS twins name the offending value", {
  o <- small_outbreak("gamma")
  prefix <- c(gamma = "gammaMH_SIRars", weibull = "weibullMH_SIRars")
  cases <- list(
    list(periods, function(a) { a$removal <- 0; a$init$infectionTimes <- -1
                                a$settings$infectedBeforeDay <- 0; a },
         "at least 2 removal times.*got 1"),
    list(periods, function(a) { a$init$infectiousShape <- 0; a },
         "infectiousShape must be positive and finite, got 0"),
    list(periods, function(a) { a$init$infectiousShape <- -2; a },
         "positive and finite, got -2"),
    list(periods, function(a) { a$init$infectiousShape <- Inf; a },
         "positive and finite, got inf"),
    list(periods, function(a) { a$init$infectiousShape <- NaN; a },
         "positive and finite, got -?nan"),
    # Shapes down to 2^-52 are reachable, so a_0 must be at least 1.
    list("gamma", function(a) { a$priors$theta <- c(0.999, 1); a },
         "theta\\[1\\] must be at least 1.*got 0.999"),
    list("weibull", function(a) { a$removal <- a$removal + 0.5; a },
         "first removal time must be 0, got 0.5")
  )
  for (case in cases) {
    for (period in case[[1]]) {
      args <- case[[2]](native_args(period, o$removal, o$susceptibles,
                                    o$times))
      expect_error(run_ars(period, args, 10),
                   paste0(prefix[[period]], ": .*", case[[3]]),
                   ignore.case = TRUE)
    }
  }
  # Accepted: starts outside the slice domain, a_0 = 1, and without
  # infection-time moves any a_0 and a single case.
  for (period in periods) {
    for (shape in c(1e-4, 25)) {
      args <- native_args(period, o$removal, o$susceptibles, o$times,
                          shape = shape)
      expect_silent(run_ars(period, args, 10))
    }
  }
  args <- native_args("gamma", o$removal, o$susceptibles, o$times)
  args$priors$theta <- c(1, 1)
  expect_silent(run_ars("gamma", args, 10))
  args <- native_args("gamma", 0, 5L, -1, missing = 0L)
  args$priors$theta <- c(0.5, 1)
  expect_silent(run_ars("gamma", args, 10))
})
