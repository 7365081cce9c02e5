# A few iterations of each sampler replayed in R, draw for draw, from the
# same seed: the order of the random draws is part of what users rely on
# when they rerun an analysis under set.seed().

replay <- function(period, args, iterations) {
  removal <- args$removal
  n <- length(removal)
  p <- args$susceptibles
  I <- args$init$infectionTimes
  beta <- args$init$infectionRate
  theta <- args$init$infectiousScale
  a <- args$init$infectiousShape
  shape_prior <- args$priors$infectiousShape
  first_prior <- args$priors$theta
  D <- args$settings$infectedBeforeDay
  m <- args$settings$minimumLikelyInfectionTime
  routine <- if (period == "gamma") contagium:::C_gammaLikelihood_SIR else
    contagium:::C_weibullLikelihood_SIR
  lik <- function(x) {
    .C(routine, c(beta, theta, a), x, removal, as.integer(p), n, n,
       P = double(1), Q = double(1), l = double(1), double(2 * n),
       integer(2 * n), integer(2 * n + 1), integer(2 * n + 1))
  }
  density <- function(x) {
    d <- removal - I
    if (period == "gamma") {
      (shape_prior[2] - 1) * log(x) + n * x * log(theta) - n * lgamma(x) -
        shape_prior[1] * x + sum((x - 1) * log(d) - theta * d)
    } else {
      (n + shape_prior[1] - 1) * log(x) - shape_prior[2] * x +
        sum((x - 1) * log(d) - theta * d^x)
    }
  }
  state <- lik(I)
  out <- list(beta = numeric(0), theta = numeric(0), shape = numeric(0),
              accepted = 0L)
  for (i in seq_len(iterations)) {
    beta <- rgamma(1, args$priors$infectionRate[1] + n - 1,
                   scale = 1 / (args$priors$infectionRate[2] + state$P))
    theta_shape <- args$priors$infectiousScale[1] +
      if (period == "gamma") n * a else n
    theta <- rgamma(1, theta_shape,
                    scale = 1 / (args$priors$infectiousScale[2] + state$Q))
    y <- density(a) - rexp(1)
    u <- runif(1)
    L <- max(a - u, 0.01)
    R <- min(a - u + 1, 100)
    J <- floor(10 * runif(1))
    K <- 9 - J
    while (J > 0 && y < density(L)) { L <- max(L - 1, 0.01); J <- J - 1 }
    while (K > 0 && y < density(R)) { R <- min(R + 1, 100); K <- K - 1 }
    lo <- L
    hi <- R
    x <- lo + runif(1) * (hi - lo)
    while (density(x) <= y) {
      x <- lo + runif(1) * (hi - lo)
      if (x < a) lo <- x else hi <- x
    }
    a <- x
    l_cur <- lik(I)$l
    k <- if (period == "gamma") ceiling(runif(1) * (n - 1)) else
      floor(runif(1) * n)
    j <- k + 1  # R index of individual k
    if (removal[j] == 0) {
      bounds <- c(m, I[j + 1])
    } else if (k == n - 1) {
      bounds <- c(I[j - 1], D[j])
    } else {
      bounds <- c(I[j - 1], min(D[j], I[j + 1]))
    }
    V <- I
    V[j] <- runif(1, bounds[1], bounds[2])
    l_prop <- lik(V)$l
    if (log(runif(1)) < l_prop - l_cur) {
      I <- V
      out$accepted <- out$accepted + 1L
    }
    if (period == "gamma") {
      I[1] <- -rgamma(1, a + first_prior[1] - 1,
                      scale = 1 / (p * beta + theta + first_prior[2]))
    }
    state <- lik(I)
    out$beta[i] <- beta
    out$theta[i] <- theta
    out$shape[i] <- a
  }
  out$times <- I
  out$l <- state$l
  out
}

test_that("the samplers draw in the documented order", {
  for (period in c("gamma", "weibull")) {
    o <- small_outbreak(period)
    args <- native_args(period, o$removal, o$susceptibles, o$times,
                        shape = 1.3, scale = 0.9)
    set.seed(17)
    native <- run_nonmarkov(period, args, 25, burn_in = 1)
    set.seed(17)
    expected <- replay(period, args, 25)
    expect_equal(native$infRateSIR, expected$beta, tolerance = 1e-12)
    expect_equal(native$infScaleSIR, expected$theta, tolerance = 1e-12)
    expect_equal(native$infShapeSIR, expected$shape, tolerance = 1e-12)
    expect_equal(native$logLikelihood[25], expected$l, tolerance = 1e-12)
    expect_equal(native$acceptanceRate[1], expected$accepted)
    set.seed(17)
    last <- run_nonmarkov(period, args, 25, burn_in = 25, sample_size = 1)
    expect_equal(last$infectionTimes, expected$times, tolerance = 1e-12)
  }
})
