test_that("the one-case history has log-likelihood log(0.5) - 1", {
  out <- exp_sir_timeline(-1, 0, 5, beta = 0.1, gamma = 0.5)
  expect_equal(out$logLikelihood, log(0.5) - 1)
  expect_equal(out$times, c(-1, 0))
  expect_equal(out$codes, c(2L, 1L))
  # the removal at 0 adds one to the starting susceptibles
  expect_equal(out$S, c(6L, 5L, 5L))
  expect_equal(out$I, c(0L, 1L, 0L))
  expect_equal(sir_loglik(-1, 0, 5, beta = 0.1, gamma = 0.5), log(0.5) - 1)
})

test_that("a three-case history matches the likelihood worked by hand", {
  infection <- c(-1, 0.5, 1.5)
  removal <- c(0, 2, 3)
  beta <- 0.2
  gamma <- 0.7
  m <- 4
  # S starts at 5 (one removal at 0). Between events: (-1, 0) S=4 I=1;
  # (0, 0.5) I=0: the removal at 0 leaves no infective, so the infection at
  # 0.5 scores nothing; (0.5, 1.5) S=3 I=1; (1.5, 2) S=2 I=2; (2, 3) S=2 I=1.
  integral <- beta * (4 * 1 * 1 + 3 * 1 * 1 + 2 * 2 * 0.5 + 2 * 1 * 1)
  events <- log(1) + log(beta * 3 * 1) + log(2) + log(1)
  periods <- sum(log(gamma) - gamma * (removal - infection))
  expect_equal(exp_sir_timeline(infection, removal, m, beta, gamma)$logLikelihood,
               events - integral + periods)
})

test_that("events tied with the first infection score no infection term", {
  beta <- 0.1
  gamma <- 0.5
  tied <- exp_sir_timeline(c(-1, -1, -1), c(0, 1, 2), 10, beta, gamma)
  # All three infectives from -1; removals at 0, 1, 2 find 3, 2, 1 of them.
  integral <- beta * (8 * 3 * 1 + 8 * 2 * 1 + 8 * 1 * 1)
  periods <- sum(log(gamma) - gamma * c(1, 2, 3))
  expect_equal(tied$logLikelihood, log(3) + log(2) + log(1) - integral +
                 periods)
  expect_false(is_feasible_sir(c(-1, -1, -1), c(0, 1, 2)))
})

test_that("two removals at time 0 add two to the starting susceptibles", {
  out <- exp_sir_timeline(c(-2, -1), c(0, 0), 7, 0.1, 0.5)
  expect_equal(out$S[1], 9L)
})

test_that("a case removed before its infection has log-likelihood -Inf", {
  # Other infectives keep the counts positive: the period term gives -Inf.
  out <- exp_sir_timeline(c(-1, -0.5, 2.5), c(0, 3, 2), 5, 0.1, 0.5)
  expect_equal(out$logLikelihood, -Inf)
  # Here the counts would go negative natively; sir_loglik() still says -Inf.
  expect_equal(sir_loglik(c(-1, 3), c(0, 2), 5, 0.1, 0.5), -Inf)
})

feasibility_cases <- list(
  list(label = "every infection after the first finds an infective",
       infection = c(-1, -0.5, 1), removal = c(0, 2, 3), sir = TRUE),
  list(label = "an infection at the time of the first infection",
       infection = c(-1, -1), removal = c(0, 2), sir = FALSE),
  list(label = "an infection after every infective has gone",
       infection = c(-1, 0.5), removal = c(0, 2), sir = FALSE),
  list(label = "an infection at the removal of the last infective",
       infection = c(-1, 0), removal = c(0, 2), sir = TRUE),
  list(label = "the same, listed the other way round",
       infection = c(0, -1), removal = c(2, 0), sir = TRUE),
  list(label = "a case infected after its removal",
       infection = c(-1, 3), removal = c(0, 2), sir = FALSE)
)

test_that("is_feasible_sir() judges tied and untied histories", {
  for (case in feasibility_cases) {
    expect_identical(is_feasible_sir(case$infection, case$removal), case$sir,
                     label = case$label)
  }
})

test_that("consistent_SEIR reads counts before runs and skips position 1", {
  # The second event is an infection with no infective: not examined.
  expect_true(is_feasible_seir(c(0, 1), c(2, 3), c(5, 6)))
  # A third-or-later infection with no infective is.
  expect_false(is_feasible_seir(c(0, 1, 3), c(2, 2.5, 4), c(2.5, 2.7, 5)))
  # An infection at the removal of the last infective finds it.
  expect_true(is_feasible_seir(c(0, 0.5, 3), c(1, 2, 4), c(2, 3, 5)))
  # A latent period ending after removal is impossible.
  expect_false(is_feasible_seir(c(0, 1), c(2, 7), c(5, 6)))
})

test_that("consistent_SEIR builds the SEIR timeline through .C", {
  out <- .C("consistent_SEIR", c(-2, -1), c(-1, 0), c(0, 1), 5L, 2L, 2L,
            times = double(6), codes = integer(6), S = integer(7),
            E = integer(7), I = integer(7), PACKAGE = "contagium")
  expect_equal(out$times, c(-2, -1, -1, 0, 0, 1))
  expect_equal(out$S, c(6L, 5L, 5L, 4L, 4L, 4L, 4L))
  expect_equal(out$E[7], 0L)
  expect_equal(out$I, cumsum(c(0L, ifelse(out$codes == 2L, 1L,
                                          ifelse(out$codes == 1L, -1L, 0L)))))
})

test_that("sir_loglik() and the feasibility checks reject bad input", {
  expect_error(sir_loglik("a", 0, 5, 0.1, 0.5), "`infection_times`")
  expect_error(sir_loglik(c(-1, 0), 0, 5, 0.1, 0.5), "same length")
  expect_error(sir_loglik(-1, NA_real_, 5, 0.1, 0.5), "`removal_times`.*NA")
  expect_error(sir_loglik(-1, 0, 2.5, 0.1, 0.5), "`susceptibles`")
  expect_error(sir_loglik(-1, 0, 5, -0.1, 0.5), "`beta`")
  expect_error(sir_loglik(-1, 0, 5, 0.1, 0), "`gamma`")
  expect_error(is_feasible_seir(0, c(1, 2), 3), "`latency_times`")
  expect_error(is_feasible_sir(list(1), 2), "`infection_times`")
})
