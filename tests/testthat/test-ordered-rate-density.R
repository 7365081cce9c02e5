# infectionDM and removalDM are reached through an internal hook; the
# timeline comes from consistent_SIR's scratch arrays.
sir_timeline <- function(infection, removal, susceptibles) {
  n <- length(removal)
  out <- .C(contagium:::C_consistent_SIR, as.double(infection),
            as.double(removal), as.integer(susceptibles), n, n,
            times = double(2 * n), codes = integer(2 * n),
            S = integer(2 * n + 1), I = integer(2 * n + 1))
  out[c("times", "S", "I")]
}
rate_dm <- function(which, rate, tl, prior, other) {
  .Call(contagium:::C_rateDensityDM, which == "removal", rate, tl$times,
        tl$S, tl$I, prior, other)
}

# Events at -2, -1, 0, 1, 3, 4 (S_0 = 6): the counts before events 1 .. 5
# and the waiting times before them.
tl <- sir_timeline(c(-2, -1, 1), c(0, 3, 4), 5)
S <- c(5, 4, 4, 3, 3)
I <- c(1, 2, 1, 2, 1)
wait <- c(1, 1, 1, 2, 1)
prior <- c(2, 3)

hand_density <- function(rate, beta, gamma, S, I, wait) {
  lambda <- beta * S * I + gamma * I
  (prior[1] - 1) * log(rate) - prior[2] * rate +
    sum(log(lambda) - lambda * wait)
}

test_that("the timeline fixture has the expected counts", {
  expect_identical(tl$times, c(-2, -1, 0, 1, 3, 4))
  expect_identical(tl$S[2:6], as.integer(S))
  expect_identical(tl$I[2:6], as.integer(I))
})

test_that("on distinct times each density adds K - 1 exponential terms", {
  expect_equal(rate_dm("infection", 0.1, tl, prior, other = 0.6),
               hand_density(0.1, 0.1, 0.6, S, I, wait))
  expect_equal(rate_dm("removal", 0.6, tl, prior, other = 0.1),
               hand_density(0.6, 0.1, 0.6, S, I, wait))
})

test_that("events of a run of equal times repeat the run's first term", {
  # removals at 3 and 3: both read the counts and the wait before the run
  tied <- sir_timeline(c(-2, -1, 1), c(0, 3, 3), 5)
  expect_equal(rate_dm("infection", 0.1, tied, prior, other = 0.6),
               hand_density(0.1, 0.1, 0.6, S[c(1:4, 4)], I[c(1:4, 4)],
                            wait[c(1:4, 4)]))
})

test_that("a timeline whose first two times are equal has density 0", {
  start_tie <- sir_timeline(c(-1, -1), c(0, 2), 5)
  expect_identical(rate_dm("infection", 0.1, start_tie, prior, 0.6), -Inf)
  expect_identical(rate_dm("removal", 0.6, start_tie, prior, 0.1), -Inf)
})

test_that("a negative waiting time gives -Inf and a single event the prior", {
  # a removal before its infection leaves the timeline unsorted per case,
  # but the waits stay >= 0; a total rate of 0 (no infective) gives -Inf
  off <- sir_timeline(c(-2, 0.5), c(0, 3), 5)
  expect_identical(rate_dm("infection", 0.1, off, prior, 0.6), -Inf)
  one <- list(times = 1, S = c(5L, 4L), I = c(0L, 1L))
  expect_equal(rate_dm("infection", 0.1, one, prior, 0.6),
               (prior[1] - 1) * log(0.1) - prior[2] * 0.1)
})
