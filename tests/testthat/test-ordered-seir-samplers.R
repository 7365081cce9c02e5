samplers <- c("expMH_SEIR", "expMH_fSEIR", "expMH_vSEIR")

test_that("each SEIR sampler follows set.seed and returns its layout", {
  names_of <- list(
    expMH_SEIR = c("logLikelihood", "infRateSEIR", "latRateSEIR",
                   "remRateSEIR", "acceptanceRate"),
    expMH_fSEIR = c("logLikelihood", "infRateSEIR", "remRateSEIR",
                    "infectionTimes", "latencyTimes", "acceptanceRate"),
    expMH_vSEIR = c("logLikelihood", "infRateSEIR", "remRateSEIR",
                    "infectionTimes", "latencyTimes", "acceptanceRate"))
  for (sampler in samplers) {
    set.seed(5)
    a <- run_native(sampler, 300)
    set.seed(5)
    b <- run_native(sampler, 300)
    set.seed(6)
    c <- run_native(sampler, 300)
    expect_identical(a, b, label = sampler)
    expect_false(identical(a$logLikelihood, c$logLikelihood))
    expect_named(a, names_of[[sampler]])
    expect_length(a$logLikelihood, 300)
    expect_true(all(is.finite(a$logLikelihood)))
    expect_true(a$acceptanceRate > 0 && a$acceptanceRate <= 300)
  }
})

test_that("the first case's direct draw keeps it infectious before case 2's infection", {
  for (sampler in c("expMH_fSEIR", "expMH_vSEIR")) {
    states <- states_after(sampler, 25, seed = 3)
    first <- vapply(states, function(s) s$lat[1], 0)
    expect_true(all(first < vapply(states, function(s) s$inf[2], 0)))
    expect_true(all(vapply(states, function(s) s$inf[1] < s$lat[1], TRUE)))
    expect_gt(length(unique(first)), 20) # drawn afresh every iteration
  }
  for (i in c(1, 7, 19)) {
    s <- table_state("expMH_SEIR", i, seed = 3)
    expect_lt(s$lat[1], s$inf[2])
    expect_lt(s$inf[1], s$lat[1])
  }
})

test_that("kept histories are feasible and respect the proposal limits", {
  # Narrow limits that the start satisfies: infectious periods in
  # [0.6, 1.3] (the last case only at least 0.6), latent periods >= 0.4.
  limited <- seir_settings(6, InfPeriod = c(0.6, 1.3), LatPeriod = 0.4,
                           minInfPeriod = 0.6)
  check <- function(s, fixed) {
    rem <- small_removals
    expect_true(is_feasible_seir(s$inf, s$lat, rem))
    expect_false(is.unsorted(s$lat))
    expect_false(is.unsorted(s$inf))
    later <- 2:6
    expect_true(all(rem[later] - s$lat[later] >= 0.6 - 1e-4))
    if (fixed) {
      expect_equal(s$lat - s$inf, rep(1, 6))
    } else {
      expect_true(all(rem[2:5] - s$lat[2:5] <= 1.3 + 1e-4))
      expect_true(all(s$lat[later] - s$inf[later] >= 0.4 - 1e-4))
    }
  }
  for (s in states_after("expMH_fSEIR", 30, 8, settings = limited))
    check(s, fixed = TRUE)
  for (s in states_after("expMH_vSEIR", 30, 8, settings = limited))
    check(s, fixed = FALSE)
  for (i in c(1, 4, 12, 30))
    check(table_state("expMH_SEIR", i, 8, settings = limited), fixed = FALSE)
})

test_that("with updateIniInfGibbs = 0 expMH_vSEIR never moves the first case", {
  still <- seir_settings(6, updateIniInfGibbs = 0L)
  states <- states_after("expMH_vSEIR", 30, 4, settings = still)
  start <- small_init()
  for (s in states) {
    expect_identical(s$lat[1], start$latencyTimes[1])
    expect_identical(s$inf[1], start$latencyTimes[1] - 1)
  }
  expect_gt(length(unique(vapply(states, function(s) s$lat[4], 0))), 3)
})

test_that("with updateIniInfGibbs = 0 expMH_fSEIR proposes the first case", {
  # Case 1 is then proposed between P + m and case 2's infection.
  moving <- seir_settings(6, updateIniInfGibbs = 0L,
                          minimumLikelyInfectionTime = -4)
  states <- states_after("expMH_fSEIR", 40, 2, settings = moving)
  first <- vapply(states, function(s) s$lat[1], 0)
  expect_gt(length(unique(first)), 1)
  expect_true(all(first >= -4 + 1))
  expect_true(all(first <= vapply(states, function(s) s$inf[2], 0)))
  expect_true(all(vapply(states, function(s) is_feasible_seir(
    s$inf, s$lat, small_removals), TRUE)))
})

test_that("a case removed with the first one is proposed from P on", {
  rem <- c(0, 0, 1.5, 3, 4.5, 6)
  init <- list(latencyTimes = c(-3.5, -2, 0.5, 2, 3.5, 5),
               infectionRate = 0.1, latencyRate = 1, removalRate = 1)
  init$infectionTimes <- init$latencyTimes - 1
  settings <- seir_settings(6, minimumLikelyInfectionTime = -6)
  for (sampler in c("expMH_fSEIR", "expMH_vSEIR")) {
    states <- states_after(sampler, 40, 9, removals = rem, init = init,
                           settings = settings)
    second <- vapply(states, function(s) c(s$inf[2], s$lat[2]), numeric(2))
    expect_gt(length(unique(second[2, ])), 1)
    expect_true(all(second[1, ] >= -6))
    expect_true(all(vapply(states, function(s) is_feasible_seir(
      s$inf, s$lat, rem), TRUE)))
  }
})

test_that("the entry checks raise errors naming the individual and value", {
  shifted <- small_init()
  late <- small_init()
  late$latencyTimes[6] <- 7.4
  late$infectionTimes[6] <- 6.4
  cases <- list(
    list("expMH_SEIR", list(removals = c(0, 1), init = small_init()),
         "needs at least 3 removal times, got 2"),
    list("expMH_vSEIR", list(removals = c(0, 0, 0),
                             settings = seir_settings(3)),
         "last individual \\(2\\) must not be 0.0"),
    list("expMH_fSEIR", list(removals = small_removals + 0.5,
                             settings = seir_settings(
                               6, updateIniInfGibbs = 0L)),
         "\"updateIniInfGibbs\" = 0 needs the removal time of individual 0 to be 0.0, not 0.5"),
    list("expMH_SEIR", list(init = late),
         "infeasible: the infection of individual 5 at 6.4 finds no infective"),
    list("expMH_fSEIR", list(init = within(shifted, latencyTimes[6] <- 7.4)),
         "infeasible: the infection of individual 5 at 6.4"),
    list("expMH_vSEIR", list(settings = seir_settings(6, InfPeriod = c(0, 0.5))),
         "starting latency time of individual 1 \\(0.5\\) lies outside its proposal interval \\[1, 1.5\\]"),
    list("expMH_SEIR", list(settings = seir_settings(6, LatPeriod = 1.5)),
         "starting infection time of individual 1 \\(-0.5\\) lies outside its proposal interval \\[-2.5, -1\\]"),
    list("expMH_fSEIR", list(settings = seir_settings(6, minInfPeriod = 1.2)),
         "starting latency time of individual 1 \\(0.5\\) lies outside its proposal interval \\[-1.5, 0.3\\]"),
    list("expMH_fSEIR", list(settings = seir_settings(6, fixedLatent = 0)),
         "settings\\$fixedLatent must be a positive number, not 0")
  )
  for (case in cases) {
    args <- c(list(case[[1]], 10), case[[2]])
    expect_error(do.call(run_native, args), case[[3]], label = case[[1]])
  }
})

test_that("an empty or unbounded proposal interval is an error, not a hang", {
  # Shortest infectious period above the longest: the interval of case 2's
  # latency time is [0.5, -0.5].
  empty <- seir_settings(6, InfPeriod = c(2, 1))
  for (sampler in c("expMH_SEIR", "expMH_vSEIR")) {
    expect_error(run_native(sampler, 10, settings = empty),
                 "latency time of individual 1 \\(removal time 1.5\\) is empty or not finite: \\[0.5, -0.5\\]")
  }
  # A case tied with the first removal is proposed from
  # minimumLikelyInfectionTime, which must be finite.
  rem <- c(0, 0, 1.5, 3, 4.5, 6)
  init <- list(latencyTimes = c(-3.5, -2, 0.5, 2, 3.5, 5),
               infectionRate = 0.1, latencyRate = 1, removalRate = 1)
  init$infectionTimes <- init$latencyTimes - 1
  open <- seir_settings(6, minimumLikelyInfectionTime = -Inf)
  for (sampler in samplers) {
    expect_error(run_native(sampler, 10, removals = rem, init = init,
                            settings = open),
                 "individual 1 \\(removal time 0\\) is empty or not finite: \\[-[Ii]nf")
  }
})

test_that("errors leave R's random numbers and later runs untouched", {
  set.seed(12)
  expected <- runif(3)
  set.seed(12)
  expect_error(run_native("expMH_vSEIR", 10,
                          settings = seir_settings(6, InfPeriod = c(2, 1))))
  expect_identical(runif(3), expected)
  set.seed(1)
  a <- run_native("expMH_fSEIR", 50)
  set.seed(1)
  expect_identical(run_native("expMH_fSEIR", 50), a)
})
