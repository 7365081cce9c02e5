# Hand-computed fixture: two cases, infected at -3 and -1.5, infectious from
# -2 and -0.5, removed at 0 and 1, with 3 susceptibles (4 before the first
# infection, as one removal is at 0). Between the events the S * I products
# are 0, 3 * 1, 2 * 1, 2 * 2 and 2 * 1 over spans 1, 0.5, 1, 0.5 and 1, so
# the infection pressure is 7.5; the second infection scores log(3 beta),
# the first removal log(2), and both ends of latency log(1).
two_cases <- list(inf = c(-3, -1.5), lat = c(-2, -0.5), rem = c(0, 1))
two_cases_ll <- function(beta, delta, gamma) {
  log(3 * beta) + log(2) - 7.5 * beta + 2 * (log(delta) - delta) +
    2 * log(gamma) - 3.5 * gamma
}

test_that("seir_loglik gives the hand-computed values", {
  expect_equal(seir_loglik(-2, -1, 0, susceptibles = 3, beta = 0.2,
                           delta = 1, gamma = 0.5), log(0.5) - 2.1)
  expect_equal(with(two_cases, seir_loglik(inf, lat, rem, 3, 0.1, 2, 0.5)),
               two_cases_ll(0.1, 2, 0.5))
  expect_equal(with(two_cases, seir_loglik(inf, lat, rem, 3, 0.3, 0.7, 2)),
               two_cases_ll(0.3, 0.7, 2))
})

test_that("seir_loglik shifts times so that the first removal is at 0", {
  # susceptibles then means the same thing wherever the epidemic lies
  expect_equal(with(two_cases, seir_loglik(inf + 10, lat + 10, rem + 10, 3,
                                           0.1, 2, 0.5)),
               two_cases_ll(0.1, 2, 0.5))
})

test_that("seir_loglik is -Inf for a negative period", {
  expect_equal(seir_loglik(c(-3, -1.5), c(-2, 1.5), c(0, 1), 3, 0.1, 2, 0.5),
               -Inf)
  expect_equal(seir_loglik(c(-3, -1.5), c(-2, -1.6), c(0, 1), 3, 0.1, 2, 0.5),
               -Inf)
})

test_that("seir_loglik rejects bad arguments by name", {
  cases <- list(
    list(quote(seir_loglik(1, c(1, 2), c(2, 3), 3, 1, 1, 1)),
         "`infection_times` must have the same length"),
    list(quote(seir_loglik(c(0, 1), 1, c(2, 3), 3, 1, 1, 1)),
         "`latency_times` must have the same length"),
    list(quote(seir_loglik(0, 1, 2, 3, 1, 0, 1)), "`delta`"),
    list(quote(seir_loglik(0, 1, 2, 3, -1, 1, 1)), "`beta`"),
    list(quote(seir_loglik(0, 1, 2, 3, 1, 1, NA)), "`gamma`"),
    list(quote(seir_loglik(0, NA, 2, 3, 1, 1, 1)), "`latency_times`"),
    list(quote(seir_loglik(0, 1, 2, -1, 1, 1, 1)), "`susceptibles`")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]])
})

test_that("the samplers' likelihoods agree with expLkhood_SEIR", {
  set.seed(11)
  rem <- c(0, sort(runif(7, 0, 6)))
  lat <- rem - rexp(8, 1)
  inf <- lat - rexp(8, 2)
  rates <- c(0.15, 2, 0.8)
  exported <- native_seir("expLkhood_SEIR", rates, inf, lat, rem, 12)
  full <- native_seir("expLkhoodMH_SEIR", rates, inf, lat, rem, 12)
  variable <- native_seir("expLkhoodMH_vSEIR", rates, inf, lat, rem, 12)
  fixed <- native_seir("expLkhoodMH_fSEIR", rates, inf, lat, rem, 12)
  expect_equal(full$ll, exported$ll)
  expect_equal(variable$ll, full$ll)
  # The statistics describe the times of this call.
  expect_equal(full$latent, sum(lat - inf))
  expect_equal(full$infectious, sum(rem - lat))
  expect_equal(variable$infectious, sum(rem - lat))
  expect_equal(fixed$infectious, sum(rem - lat))
  expect_equal(variable$pressure, full$pressure)
  expect_equal(fixed$pressure, full$pressure)
  # The fixed-latent form scores no ends of latency: it lacks exactly the
  # log(E) terms, read at the first event of each run of equal times.
  K <- 3 * 8
  first <- c(1, which(diff(full$times) != 0) + 1)
  run_start <- first[findInterval(seq_len(K), first)]
  ends <- which(full$codes == 2)
  ends <- ends[ends > 1]
  exposed <- full$E[run_start[ends]]
  expect_equal(full$ll - fixed$ll, sum(log(exposed[exposed > 0])))
  expect_true(any(exposed > 1))
})

test_that("the sampler likelihoods return the fixture's statistics", {
  with(two_cases, {
    full <- native_seir("expLkhoodMH_SEIR", c(0.1, 2, 0.5), inf, lat, rem, 3)
    expect_equal(full$ll, two_cases_ll(0.1, 2, 0.5))
    expect_equal(c(full$pressure, full$latent, full$infectious),
                 c(7.5, 2, 3.5))
    # Statistics are reset on every call, not accumulated across calls.
    again <- native_seir("expLkhoodMH_fSEIR", c(0.1, 2, 0.5), inf, lat, rem,
                         3)
    expect_equal(c(again$pressure, again$infectious), c(7.5, 3.5))
  })
})

test_that("an infection with no infective present adds no event term", {
  # The second case is infected at -2.5, before the first becomes
  # infectious at -2: no log(beta S I) term. The first end of latency then
  # finds two exposed (log 2), the first removal two infectives (log 2);
  # S * I is 2 * 1 over 1.5, 2 * 2 over 0.5 and 2 * 1 over 1.
  ll <- seir_loglik(c(-3, -2.5), c(-2, -0.5), c(0, 1), 3, 0.1, 2, 0.5)
  pressure <- 2 * 1 * 1.5 + 2 * 2 * 0.5 + 2 * 1 * 1
  expected <- 2 * log(2) - 0.1 * pressure + (log(2) - 2) + (log(2) - 4) +
    2 * log(0.5) - 0.5 * 3.5
  expect_equal(ll, expected)
})
