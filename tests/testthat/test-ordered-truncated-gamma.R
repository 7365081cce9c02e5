# Distribution function of the gamma restricted to (0, at] or [at, Inf).
truncated_gamma_cdf <- function(shape, rate, at, side) {
  if (side == "below" && rate == 0) {
    return(function(q) pmin(pmax(q, 0) / at, 1)^shape)
  }
  if (side == "below") {
    mass <- pgamma(at, shape, rate)
    return(function(q) pgamma(pmin(q, at), shape, rate) / mass)
  }
  mass <- pgamma(at, shape, rate, lower.tail = FALSE)
  function(q) 1 - pgamma(pmax(q, at), shape, rate, lower.tail = FALSE) / mass
}

# Shapes below 1, equal to 1, whole and non-whole above 1; per shape a rate
# with shape >= rate * at, one with shape < rate * at, and rate 0 below.
ks_cases <- do.call(rbind, lapply(c(0.4, 1, 3, 2.5), function(shape) {
  rbind(
    data.frame(shape = shape, rate = 0, at = 1.5, side = "below"),
    data.frame(shape = shape, rate = shape / 2, at = 1.5, side = "below"),
    data.frame(shape = shape, rate = 4 * shape + 1, at = 1, side = "below"),
    data.frame(shape = shape, rate = shape / 3, at = 2, side = "above"),
    data.frame(shape = shape, rate = 4 * shape + 1, at = 1, side = "above")
  )
}))
ks_cases <- rbind(
  ks_cases,
  data.frame(shape = 40, rate = 30, at = 1, side = "below"),
  data.frame(shape = 20.5, rate = 5, at = 1, side = "above"),
  data.frame(shape = 7.3, rate = 60, at = 1, side = "above"),
  # shape < rate * at where the acceptance ratio varies most over the bulk
  data.frame(shape = 1.9, rate = 2.85, at = 1, side = "above"),
  # mixtures too large to tabulate, or with hopeless acceptance: inversion
  data.frame(shape = 2, rate = 2e5, at = 1, side = "below"),
  data.frame(shape = 2e5 + 0.3, rate = 1.9e5, at = 1, side = "above"),
  data.frame(shape = 0.2, rate = 1e-9, at = 1, side = "above")
)

test_that("truncated gamma draws stay on their side and follow the truncated distribution", {
  for (i in seq_len(nrow(ks_cases))) {
    k <- ks_cases[i, ]
    label <- sprintf("shape %g, rate %g, at %g, %s", k$shape, k$rate, k$at,
                     k$side)
    set.seed(100 + i)
    x <- rgamma_truncated(5000, k$shape, k$rate, k$at, k$side)
    expect_length(x, 5000)
    if (k$side == "below") {
      expect_true(all(x > 0 & x <= k$at), label = label)
    } else {
      expect_true(all(x >= k$at & is.finite(x)), label = label)
    }
    p <- suppressWarnings(
      ks.test(x, truncated_gamma_cdf(k$shape, k$rate, k$at, k$side))$p.value)
    expect_gt(p, 1e-3, label = label)
  }
})

test_that("rate 0 below the truncation point draws t times Beta(shape, 1)", {
  # One uniform before the candidate, one to pick the only component, then
  # the beta variate, accepted at once.
  set.seed(7)
  x <- rgamma_truncated(1, shape = 0.7, rate = 0, at = 2)
  set.seed(7)
  runif(2)
  expect_equal(x, 2 * rbeta(1, 0.7, 1))
})

test_that("a whole shape above the truncation point is one shifted gamma mixture draw", {
  # shape 3, rate * at = 4 > shape: the mixture rate is 4 - 3 + 3 = 4, with
  # weights 1, 2/4, (2/4)(1/4) for Gamma(1), Gamma(2), Gamma(3) components.
  set.seed(11)
  x <- rgamma_truncated(1, shape = 3, rate = 2, at = 2, side = "above")
  set.seed(11)
  u <- runif(2)
  cumulative <- cumsum(c(1, 0.5, 0.125)) / 1.625
  j <- which(u[2] <= cumulative)[1]
  expect_equal(x, 2 * (1 + rgamma(1, shape = j, rate = 4)))
})

test_that("draws follow set.seed and a count of 0 draws nothing", {
  set.seed(3)
  a <- rgamma_truncated(20, 2.5, 1, 1, "above")
  set.seed(3)
  expect_identical(rgamma_truncated(20, 2.5, 1, 1, "above"), a)

  set.seed(5)
  expect_identical(rgamma_truncated(0, 2, 1, 1), numeric(0))
  after <- runif(1)
  set.seed(5)
  expect_identical(runif(1), after)
})

test_that("rgamma_truncated rejects bad arguments, naming them", {
  bad <- list(
    list(args = list(n = -1), arg = "n"),
    list(args = list(n = 2.5), arg = "n"),
    list(args = list(n = "3"), arg = "n"),
    list(args = list(shape = 0), arg = "shape"),
    list(args = list(shape = NA), arg = "shape"),
    list(args = list(shape = c(1, 2)), arg = "shape"),
    list(args = list(at = 0), arg = "at"),
    list(args = list(at = Inf), arg = "at"),
    list(args = list(rate = -1), arg = "rate"),
    list(args = list(rate = 0, side = "above"), arg = "rate"),
    list(args = list(rate = NaN, side = "above"), arg = "rate")
  )
  good <- list(n = 3, shape = 2, rate = 1, at = 1)
  for (case in bad) {
    args <- utils::modifyList(good, case$args)
    expect_error(do.call(rgamma_truncated, args), paste0("`", case$arg, "`"),
                 label = deparse(case$args))
  }
  expect_error(rgamma_truncated(3, 2, 1, 1, side = "left"),
               "`side` must be one of")
  expect_identical(rgamma_truncated(3, 2, 0, 1, side = "below") > 0,
                   rep(TRUE, 3))
})
