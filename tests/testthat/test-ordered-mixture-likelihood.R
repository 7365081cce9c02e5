# A history in which every removal finds an infective. Shifted so the first
# removal is at 0: events -2 (first infection), -1 infection, 0 removal,
# 1 infection, 3 removal, 4 removal; with 5 susceptibles S_0 = 6 and the
# counts in force before events 1 .. 5 are (S, I) = (5, 1), (4, 2), (4, 1),
# (3, 2), (3, 1).
inf3 <- c(-2, -1, 1)
rem3 <- c(0, 3, 4)
periods3 <- rem3 - inf3

test_that("a removal mixture with weight 1 or 0 is the plain Markov likelihood", {
  for (case in list(list(w = 1, gamma = 0.3), list(w = 0, gamma = 1.7))) {
    expect_equal(
      sir_loglik_mixture(inf3, rem3, 5, beta = 0.08, gamma = c(0.3, 1.7),
                         weight = case$w, mix = "removal"),
      sir_loglik(inf3, rem3, 5, beta = 0.08, gamma = case$gamma))
  }
  set.seed(2)
  epi <- simulate_sir(150, beta = 0.01, rate = 0.6, min_cases = 40)
  expect_equal(
    sir_loglik_mixture(epi$infection_times, epi$removal_times,
                       epi$susceptibles, beta = 0.01, gamma = c(0.6, 2),
                       weight = 1, mix = "removal"),
    sir_loglik(epi$infection_times, epi$removal_times, epi$susceptibles,
               beta = 0.01, gamma = 0.6))
})

test_that("a removal mixture scores each period with the mixture density", {
  w <- 0.3
  g <- c(0.4, 2)
  mixture <- sum(log(w * dexp(periods3, g[1]) + (1 - w) * dexp(periods3, g[2])))
  plain <- sir_loglik(inf3, rem3, 5, beta = 0.08, gamma = 1)
  expect_equal(
    sir_loglik_mixture(inf3, rem3, 5, beta = 0.08, gamma = g, weight = w,
                       mix = "removal"),
    plain - sum(dexp(periods3, 1, log = TRUE)) + mixture)
  # the order of the cases does not matter
  expect_equal(
    sir_loglik_mixture(inf3[c(3, 1, 2)], rem3[c(3, 1, 2)], 5, beta = 0.08,
                       gamma = g, weight = w, mix = "removal"),
    plain - sum(dexp(periods3, 1, log = TRUE)) + mixture)
})

test_that("mixture terms stay finite where their exponentials underflow", {
  # exp(-800) is 0 in double precision
  inf <- c(-800, -1)
  rem <- c(0, 1)
  g <- c(1, 2)
  log_mix <- function(d) {
    p <- log(0.5) + dexp(d, g, log = TRUE)
    max(p) + log(sum(exp(p - max(p))))
  }
  value <- sir_loglik_mixture(inf, rem, 3, beta = 0.01, gamma = g,
                              weight = 0.5, mix = "removal")
  expect_equal(value,
               sir_loglik(inf, rem, 3, beta = 0.01, gamma = 1) -
                 sum(dexp(rem - inf, 1, log = TRUE)) +
                 log_mix(800) + log_mix(2))
})

test_that("an infection mixture follows the hand-computed terms", {
  # Infections after the first find S I = 5 and 4; the segment integrals are
  # 5 + 8 = 13 (2 cases to go) and 4 + 12 + 3 = 19 (1 case to go), so U is
  # 6.5 and then 25.5. The removals find 2, 2 and 1 infectives.
  w <- 0.4
  b <- c(0.05, 0.3)
  gamma <- 0.5
  term <- function(cm, U) {
    log(cm * (w * b[1] * exp(-b[1] * U) + (1 - w) * b[2] * exp(-b[2] * U)))
  }
  expected <- 2 * log(2) + term(5, 6.5) + term(4, 25.5) +
    sum(dexp(periods3, gamma, log = TRUE))
  expect_equal(
    sir_loglik_mixture(inf3, rem3, 5, beta = b, gamma = gamma, weight = w),
    expected)
})

test_that("an infection mixture of a single case is its period's density", {
  # No infection after the first; the removal finds one infective (log 1).
  expect_equal(
    sir_loglik_mixture(-1, 0, 5, beta = c(0.1, 0.2), gamma = 0.5,
                       weight = 0.5),
    log(0.5) - 0.5)
})

test_that("a case removed before its infection gives -Inf", {
  expect_identical(
    sir_loglik_mixture(c(2, 1), c(0, 3), 4, beta = c(0.1, 0.2), gamma = 0.5,
                       weight = 0.5, mix = "infection"), -Inf)
  expect_identical(
    sir_loglik_mixture(c(2, 1), c(0, 3), 4, beta = 0.1, gamma = c(0.5, 1),
                       weight = 0.5, mix = "removal"), -Inf)
  expect_identical(
    sir_loglik_mixture(c(-2, 3.5, 1), rem3, 5, beta = 0.1, gamma = c(0.5, 1),
                       weight = 0.5, mix = "removal"), -Inf)
})

test_that("sir_loglik_mixture rejects bad arguments, naming them", {
  good <- list(infection_times = inf3, removal_times = rem3,
               susceptibles = 5, beta = c(0.1, 0.2), gamma = 0.5,
               weight = 0.5, mix = "infection")
  bad <- list(
    list(args = list(weight = 1.5), arg = "weight"),
    list(args = list(weight = NA), arg = "weight"),
    list(args = list(weight = c(0.2, 0.3)), arg = "weight"),
    list(args = list(beta = 0.1), arg = "beta"),
    list(args = list(beta = c(0.1, -0.2)), arg = "beta"),
    list(args = list(gamma = c(0.5, 1)), arg = "gamma"),
    list(args = list(mix = "removal", beta = 0.1, gamma = 0.5),
         arg = "gamma"),
    list(args = list(mix = "removal", gamma = c(0.5, 1)), arg = "beta"),
    list(args = list(susceptibles = -1), arg = "susceptibles"),
    list(args = list(infection_times = c(-2, -1)), arg = "infection_times"),
    list(args = list(removal_times = c(0, NA, 4)), arg = "removal_times")
  )
  for (case in bad) {
    args <- utils::modifyList(good, case$args)
    expect_error(do.call(sir_loglik_mixture, args),
                 paste0("`", case$arg, "`"), label = deparse(case$args))
  }
  expect_error(do.call(sir_loglik_mixture,
                       utils::modifyList(good, list(mix = "both"))),
               "`mix` must be one of")
})
