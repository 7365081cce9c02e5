# The SEIR move draws a latency end, then an infection time uniformly on an
# interval whose width depends on that latency end. Its proposal density is
# therefore not flat, and the acceptance ratio must carry the ratio of the
# proposal densities; without it the chain settles on the wrong
# distribution (here the latency ends come out about 0.3 too early).
#
# Check on a three-case outbreak with the rates pinned by very strong priors
# and the first case held fixed: the sampler's mean times must match those
# of the exact posterior, computed by importance sampling over a box.
test_that("expMH_vSEIR samples the posterior of the unobserved times", {
  removals <- c(0, 1, 2)
  first <- c(infection = -2, latency = -1)
  rates <- c(beta = 0.5, delta = 1, gamma = 1)
  loglik <- function(inf, lat) {
    .C("expLkhood_SEIR", unname(rates), inf, lat, removals, 3L, 3L, 3L,
       ll = double(1), double(9), integer(9), integer(10), integer(10),
       integer(10), PACKAGE = "contagium")$ll
  }
  set.seed(1)
  N <- 100000
  box <- cbind(lat1 = runif(N, -1, 1), lat2 = runif(N, -1, 2),
               inf1 = runif(N, -1, 1), inf2 = runif(N, -1, 2))
  # The sampler's support: times in case order, each infection before its
  # own latency end.
  inside <- box[, "lat1"] <= box[, "lat2"] &
    box[, "inf1"] <= pmin(box[, "inf2"], box[, "lat1"]) &
    box[, "inf2"] <= box[, "lat2"]
  weight <- numeric(N)
  for (i in which(inside)) {
    inf <- c(first[["infection"]], box[i, "inf1"], box[i, "inf2"])
    lat <- c(first[["latency"]], box[i, "lat1"], box[i, "lat2"])
    if (is_feasible_seir(inf, lat, removals)) weight[i] <- exp(loglik(inf, lat))
  }
  exact <- colSums(box * weight) / sum(weight)

  pin <- 1e6
  set.seed(2)
  out <- .Call("expMH_vSEIR", 3L, removals,
               list(verbose = 0L, minimumLikelyInfectionTime = -10,
                    infectedBeforeDay = removals, initialInfected = 1L,
                    InfPeriod = c(0, Inf), LatPeriod = 0, fixedLatent = 1,
                    updateIniInfGibbs = 0L),
               list(infectionRate = c(pin * rates[["beta"]], pin),
                    removalRate = c(pin * rates[["gamma"]], pin),
                    theta = c(0, 0)),
               list(latencyTimes = c(-1, 0.2, 0.9), infectionRate = 0.5,
                    removalRate = 1),
               300000L, 1001L, 1L, 299000L, PACKAGE = "contagium")
  sampled <- c(lat1 = out$latencyTimes[2], lat2 = out$latencyTimes[3],
               inf1 = out$infectionTimes[2], inf2 = out$infectionTimes[3])
  expect_equal(out$infectionTimes[1], first[["infection"]])
  expect_lt(max(abs(sampled - exact[names(sampled)])), 0.03)
})

test_that("expMH_vSEIR samples the joint posterior of rates and times", {
  # Four cases, the first held fixed, gamma priors on beta and gamma. Given
  # the times, the rates integrate out in closed form, so importance
  # sampling over the times gives the exact posterior means of the rates.
  removals <- c(0, 1, 2, 2.5)
  n <- 4
  prior_beta <- c(2, 4)
  prior_gamma <- c(2, 2)
  loglik <- function(inf, lat, beta, gamma) {
    .C("expLkhood_SEIR", c(beta, 1, gamma), inf, lat, removals, 4L, 4L, 4L,
       ll = double(1), double(12), integer(12), integer(13), integer(13),
       integer(13), PACKAGE = "contagium")$ll
  }
  set.seed(1)
  N <- 400000
  box <- cbind(l1 = runif(N, -1, 1), l2 = runif(N, -1, 2),
               l3 = runif(N, -1, 2.5), i1 = runif(N, -1, 1),
               i2 = runif(N, -1, 2), i3 = runif(N, -1, 2.5))
  inside <- box[, "l1"] <= box[, "l2"] & box[, "l2"] <= box[, "l3"] &
    box[, "i1"] <= box[, "i2"] & box[, "i2"] <= box[, "i3"] &
    box[, "i1"] <= box[, "l1"] & box[, "i2"] <= box[, "l2"] &
    box[, "i3"] <= box[, "l3"]
  log_weight <- rep(-Inf, N)
  beta_mean <- gamma_mean <- numeric(N)
  for (k in which(inside)) {
    inf <- c(-2, box[k, c("i1", "i2", "i3")])
    lat <- c(-1, box[k, c("l1", "l2", "l3")])
    if (!is_feasible_seir(inf, lat, removals)) next
    # log L = log C + (n - 1) log beta - beta P + n log gamma - gamma D
    at_one <- loglik(inf, lat, 1, 1)
    P <- (n - 1) * log(2) - (loglik(inf, lat, 2, 1) - at_one)
    D <- n * log(2) - (loglik(inf, lat, 1, 2) - at_one)
    shape <- c(n - 1, n) + c(prior_beta[1], prior_gamma[1])
    rate <- c(P, D) + c(prior_beta[2], prior_gamma[2])
    log_weight[k] <- at_one + P + D + sum(lgamma(shape) - shape * log(rate))
    beta_mean[k] <- shape[1] / rate[1]
    gamma_mean[k] <- shape[2] / rate[2]
  }
  w <- exp(log_weight - max(log_weight))
  exact <- c(beta = sum(w * beta_mean), gamma = sum(w * gamma_mean)) / sum(w)

  set.seed(2)
  out <- .Call("expMH_vSEIR", 4L, removals,
               list(verbose = 0L, minimumLikelyInfectionTime = -10,
                    infectedBeforeDay = removals, initialInfected = 1L,
                    InfPeriod = c(0, Inf), LatPeriod = 0, fixedLatent = 1,
                    updateIniInfGibbs = 0L),
               list(infectionRate = prior_beta, removalRate = prior_gamma,
                    theta = c(0, 0)),
               list(latencyTimes = c(-1, 0.2, 0.9, 1.5), infectionRate = 0.5,
                    removalRate = 1),
               600000L, 1001L, 1L, 599000L, PACKAGE = "contagium")
  sampled <- c(beta = mean(out$infRateSEIR), gamma = mean(out$remRateSEIR))
  expect_equal(sampled, exact, tolerance = 0.02)
})
