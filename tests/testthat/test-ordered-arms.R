# Adaptive rejection Metropolis sampling, through the internal test hooks
# (helper-arms.R). The log densities are those of the hook: "normal",
# "gamma", "mixture", "linear", "quadratic" and "nan".

log_density <- function(density, p) {
  switch(density,
    normal = function(x) -0.5 * ((x - p[1]) / p[2])^2,
    gamma = function(x) (p[1] - 1) * log(x) - p[2] * x,
    mixture = function(x) log(p[4] * exp(-0.5 * ((x - p[1]) / p[3])^2) +
                              (1 - p[4]) * exp(-0.5 * ((x - p[2]) / p[3])^2)),
    quadratic = function(x) p[1] * x^2
  )
}

# Mean, variance and fourth central moment of exp(logf) on the bounds.
moments <- function(logf, bounds) {
  f <- function(x) exp(logf(x))
  int <- function(g) {
    stats::integrate(function(x) g(x) * f(x), bounds[1], bounds[2],
                     rel.tol = 1e-10)$value
  }
  z <- int(function(x) 1)
  m <- int(function(x) x) / z
  list(mean = m, var = int(function(x) (x - m)^2) / z,
       m4 = int(function(x) (x - m)^4) / z,
       cdf = function(q) {
         vapply(q, function(b) {
           stats::integrate(f, bounds[1], b, rel.tol = 1e-10)$value / z
         }, 0)
       })
}

# Sample mean and variance within 4 standard errors; chains of the
# Metropolis step count by their effective size.
expect_moments <- function(x, mom, chain = FALSE) {
  n <- if (chain) coda::effectiveSize(x) else length(x)
  expect_lt(abs(mean(x) - mom$mean), 4 * sqrt(mom$var / n))
  expect_lt(abs(stats::var(x) - mom$var), 4 * sqrt((mom$m4 - mom$var^2) / n))
}

# Kolmogorov distance from the target cdf, below its 0.1% critical value
# for independent draws.
expect_distribution <- function(x, mom) {
  x <- sort(x)
  n <- length(x)
  grid <- unique(x)
  emp <- findInterval(grid, x) / n
  below <- (findInterval(grid, x, left.open = TRUE)) / n
  cdf <- mom$cdf(grid)
  d <- max(pmax(emp - cdf, cdf - below))
  expect_lt(d, 1.95 / sqrt(n))
}

test_that("result codes follow the order of the checks", {
  ok <- spaced(c(0, 10), 3)
  cases <- list(
    # centiles first, whatever else is wrong
    list(code = 1005L, x = c(1, 2), capacity = 1L, convexity = -1,
         centiles = c(50, -1)),
    list(code = 1005L, x = c(1, 2), capacity = 1L, convexity = -1,
         centiles = 101),
    list(code = 1005L, x = ok, centiles = NaN),
    # then the count, the capacity, the bounds, the order, the convexity
    list(code = 1001L, x = c(1, 2), capacity = 1L, convexity = -1),
    list(code = 1002L, x = c(0, 5, 4), capacity = 6L, convexity = -1),
    list(code = 1003L, x = c(0, 5, 4), capacity = 7L, convexity = -1),
    list(code = 1003L, x = c(6, 5, 10), convexity = -1),
    list(code = 1004L, x = c(1, 5, 5), convexity = -1, metropolis = 1L,
         previous = -1),
    list(code = 1004L, x = c(1, NaN, 5)),
    list(code = 1008L, x = ok, convexity = -1, metropolis = 1L,
         previous = -1),
    list(code = 1008L, x = ok, convexity = NaN),
    # valid edges
    list(code = 0L, x = ok, convexity = 0, centiles = c(0, 100)),
    list(code = 0L, x = ok, previous = -1)
  )
  for (case in cases) {
    r <- arms_call("normal", c(5, 2), case$x, c(0, 10),
                   convexity = if (is.null(case$convexity)) 1 else
                     case$convexity,
                   capacity = if (is.null(case$capacity)) 100L else
                     case$capacity,
                   metropolis = if (is.null(case$metropolis)) 0L else
                     case$metropolis,
                   previous = if (is.null(case$previous)) 0 else
                     case$previous,
                   n = 3L, centiles = if (is.null(case$centiles)) double() else
                     case$centiles)
    info <- paste(deparse(case), collapse = " ")
    expect_identical(r$code, case$code, info = info)
    if (case$code > 0L) {
      # refused before the counter is reset and before any evaluation
      expect_identical(r$evalCount, -1L, info = info)
      expect_identical(r$densityCalls, 0L, info = info)
      expect_true(all(is.na(r$samples)), info = info)
    } else {
      expect_false(anyNA(r$samples), info = info)
      expect_identical(r$evalCount, r$densityCalls, info = info)
    }
  }
})

test_that("a previous value on a bound is accepted, one just outside is not", {
  bounds <- c(0, 10)
  x <- spaced(bounds, 10)
  outside <- c(-.Machine$double.xmin, 10 + 10 * .Machine$double.eps)
  for (previous in bounds) {
    r <- arms_call("normal", c(5, 2), x, bounds, metropolis = 1L,
                   previous = previous, n = 5L)
    expect_identical(r$code, 0L)
    expect_false(anyNA(r$samples))
  }
  for (previous in outside) {
    r <- arms_call("normal", c(5, 2), x, bounds, metropolis = 1L,
                   previous = previous, n = 5L)
    expect_identical(r$code, 1007L)
    # checked after the initial envelope: its evaluations are counted
    expect_identical(r$evalCount, 10L)
    expect_identical(r$densityCalls, 10L)
    expect_true(all(is.na(r$samples)))
  }
  # Without the Metropolis step the previous value is not read.
  r <- arms_call("normal", c(5, 2), x, bounds, previous = outside[1])
  expect_identical(r$code, 0L)
})

test_that("arms_simple takes at most 49 initial points", {
  for (case in list(list(n = 49L, code = 0L), list(n = 50L, code = 1002L),
                    list(n = 2L, code = 1001L), list(n = 3L, code = 0L),
                    list(n = -1L, code = 1001L))) {
    r <- arms_simple_calls("normal", c(5, 2), c(0, 10),
                           initial_count = case$n)
    expect_identical(r$codes, case$code, info = case$n)
    if (case$code > 0L) {
      expect_identical(r$densityCalls, 0L, info = case$n)
      # the sample slot is not written
      expect_true(is.na(r$draws), info = case$n)
    } else {
      expect_gte(r$densityCalls, case$n)
      expect_true(r$draws > 0 && r$draws < 10, info = case$n)
    }
  }
})

test_that("log-concave densities are sampled right, with and without the Metropolis step", {
  targets <- list(
    list(density = "normal", p = c(0, 1), bounds = c(-2, 3)),
    list(density = "gamma", p = c(3, 2), bounds = c(0.5, 4))
  )
  arms_seed(11)
  for (t in targets) {
    mom <- moments(log_density(t$density, t$p), t$bounds)
    x <- spaced(t$bounds, 10)
    # many draws from one envelope
    one <- arms_call(t$density, t$p, x, t$bounds, n = 20000L)
    expect_identical(one$code, 0L)
    expect_moments(one$samples, mom)
    expect_distribution(one$samples, mom)
    # one draw per call, each from a fresh envelope
    each <- arms_simple_calls(t$density, t$p, t$bounds, calls = 10000L)
    expect_true(all(each$codes == 0L))
    expect_moments(each$draws, mom)
    expect_distribution(each$draws, mom)
    # the Metropolis step, chained within a call and across calls
    met <- arms_call(t$density, t$p, x, t$bounds, metropolis = 1L,
                     previous = mom$mean, n = 20000L)
    expect_identical(met$code, 0L)
    expect_moments(met$samples, mom, chain = TRUE)
    chained <- arms_simple_calls(t$density, t$p, t$bounds, metropolis = 1L,
                                 previous = mom$mean, calls = 10000L,
                                 chain = TRUE)
    expect_true(all(chained$codes == 0L))
    expect_moments(chained$draws, mom, chain = TRUE)
  }
})

test_that("a density that is not log-concave needs the Metropolis step", {
  p <- c(-2, 2, 0.5, 0.3)
  bounds <- c(-5, 5)
  x <- spaced(bounds, 10)
  off <- arms_call("mixture", p, x, bounds, n = 10L)
  # found while the initial envelope is built, before any draw
  expect_identical(off$code, 2000L)
  expect_identical(off$evalCount, 10L)
  expect_true(all(is.na(off$samples)))
  simple <- arms_simple_calls("mixture", p, bounds, calls = 3L)
  expect_identical(simple$codes, rep(2000L, 3))
  expect_true(all(is.na(simple$draws)))

  arms_seed(5)
  mom <- moments(log_density("mixture", p), bounds)
  on <- arms_call("mixture", p, x, bounds, metropolis = 1L, previous = 0,
                  n = 20000L)
  expect_identical(on$code, 0L)
  expect_moments(on$samples, mom, chain = TRUE)
  expect_equal(mean(on$samples < 0), 0.3, tolerance = 0.05)
  chained <- arms_simple_calls("mixture", p, bounds, metropolis = 1L,
                               calls = 10000L, chain = TRUE)
  expect_true(all(chained$codes == 0L))
  expect_moments(chained$draws, mom, chain = TRUE)

  # Three points whose chord slopes increase: 2000 at once without the
  # Metropolis step; with it the gradient is widened by the allowance.
  three <- c(-0.5, 0, 0.5)
  expect_identical(arms_call("quadratic", 1, three, c(-1, 1))$code, 2000L)
  mom <- moments(log_density("quadratic", 1), c(-1, 1))
  first <- list()
  for (convexity in c(0, 1, 3)) {
    arms_seed(6)
    r <- arms_call("quadratic", 1, three, c(-1, 1), convexity = convexity,
                   metropolis = 1L, n = 20000L)
    expect_identical(r$code, 0L)
    expect_moments(r$samples, mom, chain = TRUE)
    # the allowance is read, never written
    expect_identical(r$convexity, convexity)
    first[[length(first) + 1]] <- r$samples[1:50]
  }
  # it shapes the envelope, hence the draws from the same uniforms
  expect_false(identical(first[[1]], first[[2]]))
  expect_false(identical(first[[2]], first[[3]]))
})

test_that("a log-linear density never fails and fills the envelope to 99 points", {
  bounds <- c(0, 10)
  r <- arms_call("linear", -1, spaced(bounds, 10), bounds, n = 20000L,
                 max_trials = 30000L)
  expect_identical(r$code, 0L)
  counts <- r$pointCounts
  expect_length(counts, r$trials + 1L)
  # 21, 23, ..., 99, each insertion adding two records, then no more
  expect_identical(rle(counts)$values, seq(21L, 99L, by = 2L))
  expect_true(all(diff(counts) %in% c(0L, 2L)))
  full <- which(counts == 99L)
  expect_true(length(full) > 1000 && all(diff(full) == 1L))
  # The exponential truncated to [0, 10]: mean, variance and shape.
  mom <- moments(function(x) -x, bounds)
  expect_moments(r$samples, mom)
  expect_distribution(r$samples, mom)
})

test_that("the evaluation counter counts initial points, unsqueezed trials and nudges", {
  cases <- list(
    list(density = "normal", p = c(0, 1), bounds = c(-2, 3), metropolis = 0L),
    list(density = "gamma", p = c(3, 2), bounds = c(0.5, 4), metropolis = 0L),
    # a steep exponential crowds trials against the lower bound, where
    # insertion must nudge them (a power of 2 keeps the chords exact)
    list(density = "linear", p = -2^20, bounds = c(0, 1), metropolis = 0L),
    list(density = "normal", p = c(0, 1), bounds = c(-2, 3), metropolis = 1L),
    list(density = "quadratic", p = 1, bounds = c(-1, 1), metropolis = 1L)
  )
  nudged <- 0L
  arms_seed(3)
  for (case in cases) {
    r <- arms_call(case$density, case$p, spaced(case$bounds, 10),
                   case$bounds, metropolis = case$metropolis, n = 5000L)
    expect_identical(r$code, 0L)
    expect_identical(r$evalCount, r$densityCalls)
    if (case$metropolis) {
      # the previous value, then every trial; no squeeze test
      expect_identical(r$squeezeAccepts, 0L)
      expect_identical(r$evalCount, 10L + 1L + r$trials + r$nudges)
    } else {
      expect_identical(r$evalCount,
                       10L + r$trials - r$squeezeAccepts + r$nudges)
    }
    nudged <- nudged + r$nudges
  }
  expect_gt(nudged, 0L)
})

test_that("a Metropolis stay repeats the previous value bit for bit", {
  arms_seed(8)
  previous <- 0.25
  r <- arms_call("quadratic", 1, spaced(c(-2, 2), 10), c(-2, 2),
                 metropolis = 1L, previous = previous, n = 5000L)
  expect_identical(r$code, 0L)
  expect_gt(r$metropolisStays, 0L)
  before <- c(previous, r$samples[-length(r$samples)])
  expect_identical(sum(r$samples == before), r$metropolisStays)
  # the caller's previous value is never written
  expect_identical(r$previous, previous)
})

test_that("envelope centiles are ordered and span the bounds", {
  r <- arms_call("linear", -1, spaced(c(0, 10), 10), c(0, 10), n = 5000L,
                 centiles = c(0, 25, 50, 75, 100))
  expect_identical(r$code, 0L)
  expect_equal(r$centiles[c(1, 5)], c(0, 10))
  expect_false(is.unsorted(r$centiles))
  # a refined envelope is close to the exponential it covers
  expect_equal(r$centiles[2:4], -log(1 - c(0.25, 0.5, 0.75)),
               tolerance = 0.05)
})

test_that("broken envelope invariants raise R errors instead of ending R", {
  bounds <- c(-3, 3)
  x <- spaced(bounds, 10)
  # NaN everywhere: caught while the initial envelope is built
  expect_error(arms_call("nan", -10, x, bounds),
               "envelope consistency check 32 failed")
  # NaN above 2: caught once a trial there refines the envelope
  expect_error(arms_call("nan", 2, x, bounds, n = 2000L),
               "envelope consistency check 32 failed")
  expect_error(arms_call("nan", 2, x, bounds, metropolis = 1L, n = 2000L),
               "envelope consistency check 32 failed")
  expect_error(arms_simple_calls("nan", 2, bounds, calls = 2000L),
               "envelope consistency check 32 failed")
  # infinite bounds: the quantile of an infinite area
  expect_error(arms_call("normal", c(0, 1), c(-1, 0, 1), c(-Inf, Inf)),
               "check 1 failed: a quantile fell outside")
  # Invariants that only a broken chain breaks, one per check.
  faults <- c(vertex_evaluated = "check 30 failed: a vertex was asked for",
              vertex_no_gradient = "check 31 failed: .* no gradient",
              vertex_outside = "check 32 failed: a computed vertex",
              insert_neighbours = "check 10 failed: the point to insert",
              integrate_unlinked = "check 1 failed: integration met",
              quantile_nan = "check 1 failed: a quantile fell outside")
  for (which in names(faults)) {
    expect_error(arms_fault(which), faults[[which]], info = which)
  }
  # R is still here, and storage is released after every call.
  r <- arms_simple_calls("normal", c(0, 1), bounds, calls = 1000L)
  expect_true(all(r$codes == 0L))
  expect_true(r$storageReleased)
  expect_true(arms_call("normal", c(0, 1), x, bounds, n = 100L)$storageReleased)
})

test_that("the ARMS generator is the documented one and arms_seed() fixes it", {
  # A flat density: each draw lies close to its first uniform, which comes
  # from the 1st, 3rd, 5th, ... output of the generator from state 1.
  arms_seed(1)
  flat <- arms_call("linear", 0, spaced(c(0, 1), 10), c(0, 1), n = 5L)
  k <- c(16838, 10113, 31051, 23010, 16212)
  expect_equal(flat$samples, (k + 0.5) / 32768, tolerance = 0.003)

  run <- function() {
    arms_simple_calls("gamma", c(3, 2), c(0.5, 4), calls = 200L)$draws
  }
  arms_seed(99)
  a <- run()
  arms_seed(99)
  expect_identical(run(), a)
  arms_seed(-99)
  expect_false(identical(run(), a))
  # R's generator neither moves nor fixes it.
  set.seed(1)
  r_state <- .Random.seed
  arms_seed(99)
  run()
  expect_identical(.Random.seed, r_state)
  set.seed(1)
  b <- run()
  set.seed(1)
  expect_false(identical(run(), b))
})

test_that("a fresh R session starts the ARMS generator at state 1", {
  skip_on_cran()
  out <- tempfile(fileext = ".rds")
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(contagium)",
    "run <- function() .Call('arms_test_simple', 'gamma', c(3, 2), 10L,",
    "  c(0.5, 4), 0L, 0, 100L, FALSE, PACKAGE = 'contagium')$draws",
    "fresh <- run()",
    "arms_seed(42)",
    sprintf("saveRDS(list(fresh = fresh, seeded = run()), '%s')", out)
  ), script)
  status <- system2(file.path(R.home("bin"), "Rscript"),
                    c("--vanilla", shQuote(script)),
                    env = paste0("R_LIBS=",
                                 paste(.libPaths(), collapse = .Platform$path.sep)),
                    stdout = FALSE, stderr = FALSE)
  expect_identical(status, 0L)
  there <- readRDS(out)
  run <- function() {
    arms_simple_calls("gamma", c(3, 2), c(0.5, 4), calls = 100L)$draws
  }
  arms_seed(1)
  expect_identical(there$fresh, run())
  arms_seed(42)
  expect_identical(there$seeded, run())
})

test_that("arms_seed() wants a single whole number", {
  for (bad in list("1", 1.5, c(1, 2), NA, Inf, 2^31, numeric())) {
    expect_error(arms_seed(bad), "`seed` must be a single whole number",
                 info = deparse(bad))
  }
  expect_null(arms_seed(.Machine$integer.max))
  expect_null(arms_seed(-.Machine$integer.max))
})
