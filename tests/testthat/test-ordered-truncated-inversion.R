# trexponential and trgamma are reached through internal hooks that make n
# draws while holding R's random number state.
tr_exp <- function(n, a, b, rate) {
  .Call(contagium:::C_trexponentialDraws, n, a, b, rate)
}
tr_gamma <- function(n, a, b, shape, rate) {
  .Call(contagium:::C_trgammaDraws, n, a, b, shape, rate)
}

# Ranges near 0, across the bulk and far in either tail (where F(a) is 1 or
# F(b) - F(a) is below double precision on the lower-tail scale).
inversion_cases <- data.frame(
  a = c(0, 1, 100, 0, 1, 0.5, 50, 800, 1e-8, 3),
  b = c(2, 2, 101, 3, 2, 4, 52, 802, 2e-8, 3.5),
  shape = c(NA, NA, NA, 2.5, 5, 0.3, 2, 2, 3, 1),
  rate = c(1.5, 1, 1, 1, 1, 2, 1, 1, 1, 0.01)
)

truncated_cdf <- function(a, b, shape, rate) {
  if (is.na(shape)) {
    # exponential: memoryless, so exact on any range
    return(function(q) -expm1(-rate * (pmin(pmax(q, a), b) - a)) /
             -expm1(-rate * (b - a)))
  }
  # log-scale differences in the tail where they keep their accuracy
  lower <- pgamma(a, shape, rate) < 0.5
  P <- function(q) pgamma(q, shape, rate, lower.tail = lower, log.p = TRUE)
  function(q) {
    q <- pmin(pmax(q, a), b)
    if (lower) {
      exp(P(q) - P(b)) * expm1(P(a) - P(q)) / expm1(P(a) - P(b))
    } else {
      expm1(P(q) - P(a)) / expm1(P(b) - P(a))
    }
  }
}

test_that("inversion draws lie in [a, b] and follow the truncated distribution", {
  for (i in seq_len(nrow(inversion_cases))) {
    k <- inversion_cases[i, ]
    label <- sprintf("[%g, %g], shape %s, rate %g", k$a, k$b, k$shape, k$rate)
    set.seed(200 + i)
    x <- if (is.na(k$shape)) tr_exp(4000, k$a, k$b, k$rate) else
      tr_gamma(4000, k$a, k$b, k$shape, k$rate)
    expect_true(all(x >= k$a & x <= k$b), label = label)
    p <- suppressWarnings(
      ks.test(x, truncated_cdf(k$a, k$b, k$shape, k$rate))$p.value)
    expect_gt(p, 1e-3, label = label)
  }
})

test_that("each draw inverts F(a) + u (F(b) - F(a)) with one uniform", {
  set.seed(9)
  x <- tr_exp(5, 1, 2, 1.5)
  next_uniform <- runif(1)
  set.seed(9)
  u <- runif(6)
  expect_equal(x, 1 - log1p(-u[1:5] * -expm1(-1.5)) / 1.5)
  expect_identical(next_uniform, u[6])

  set.seed(9)
  x <- tr_gamma(5, 1, 2, 5, 1)
  set.seed(9)
  u <- runif(5)
  Fa <- pgamma(1, 5)
  expect_equal(x, qgamma(Fa + u * (pgamma(2, 5) - Fa), 5), tolerance = 1e-10)
  # shape 5, rate 1 on [1, 2] stays below 2
  expect_true(all(tr_gamma(2000, 1, 2, 5, 1) <= 2))
})

test_that("trgamma with shape 1 matches trexponential for the same uniform", {
  set.seed(4)
  x <- tr_exp(50, 0, 3, 0.7)
  set.seed(4)
  expect_equal(tr_gamma(50, 0, 3, 1, 0.7), x, tolerance = 1e-10)
})

test_that("equal ends give a, reversed ends NaN, both using one uniform", {
  set.seed(1)
  expect_identical(tr_exp(3, 3, 3, 2), rep(3, 3))
  expect_identical(tr_gamma(3, 3, 3, 2.5, 1), rep(3, 3))
  expect_true(all(is.nan(tr_gamma(2, 2, 1, 2, 1))))
  expect_true(all(is.nan(tr_exp(2, 2, 1, 1))))
  after <- runif(1)
  set.seed(1)
  expect_identical(runif(11)[11], after)

  expect_identical(tr_exp(0, 0, 1, 1), numeric(0))
  expect_identical(tr_gamma(0, 0, 1, 2, 1), numeric(0))
})
