# gammaMH_SIR and weibullMH_SIR through .Call and sir_mcmc().

periods <- c("gamma", "weibull")

test_that("the samplers return the documented result and follow set.seed", {
  for (period in periods) {
    o <- small_outbreak(period)
    args <- native_args(period, o$removal, o$susceptibles, o$times)
    set.seed(3)
    first <- run_nonmarkov(period, args, 300, burn_in = 101, thin = 2,
                        sample_size = 100)
    set.seed(3)
    second <- run_nonmarkov(period, args, 300, burn_in = 101, thin = 2,
                         sample_size = 100)
    set.seed(4)
    other <- run_nonmarkov(period, args, 300, burn_in = 101, thin = 2,
                        sample_size = 100)
    expect_named(first, c("logLikelihood", "infRateSIR", "infScaleSIR",
                          "infShapeSIR", "infectionTimes", "acceptanceRate"))
    expect_identical(first, second)
    expect_false(identical(first$infShapeSIR, other$infShapeSIR))
    expect_length(first$infRateSIR, 100)
    expect_length(first$infectionTimes, length(o$removal))
    expect_type(first$acceptanceRate, "integer")
    expect_length(first$acceptanceRate, 2)
    expect_equal(first$acceptanceRate[2], 0L)
    expect_true(first$acceptanceRate[1] > 0)
    expect_true(all(is.finite(first$logLikelihood)))
  }
})

# Running the same seed for 1, 2, ..., k iterations and keeping only the
# last one gives the state after each iteration of one run.
trajectory <- function(period, args, k, seed = 6) {
  t(vapply(seq_len(k), function(i) {
    set.seed(seed)
    run_nonmarkov(period, args, i, burn_in = i, sample_size = 1)$infectionTimes
  }, numeric(length(args$removal))))
}

test_that("infection times of cases 2 to n stay ordered and inside bounds", {
  for (period in periods) {
    o <- small_outbreak(period)
    args <- native_args(period, o$removal, o$susceptibles, o$times)
    path <- trajectory(period, args, 300)
    n <- ncol(path)
    later <- path[, -1, drop = FALSE]
    expect_true(all(apply(later, 1, function(x) !is.unsorted(x))),
                label = paste(period, "order of cases 2 to n"))
    bounds <- args$settings$infectedBeforeDay
    expect_true(all(t(later) <= bounds[-1]), label = period)
    # Moves happen: each later case's time changes at some iteration.
    expect_true(sum(apply(later, 2, function(x) length(unique(x)) > 1)) >
                  n / 3, label = period)
    first <- path[, 1]
    if (period == "gamma") {
      # Redrawn every iteration, always before the first removal.
      expect_true(all(diff(first) != 0))
      expect_true(all(first < 0))
    } else {
      # Moved only by accepted proposals between the earliest time and the
      # second infection.
      expect_true(any(diff(first) == 0) && any(diff(first) != 0))
      expect_true(all(first >= args$settings$minimumLikelyInfectionTime))
      expect_true(all(first <= path[, 2]))
    }
  }
})

test_that("fixed infection times: no moves and means scaled by kept draws", {
  for (period in periods) {
    o <- small_outbreak(period)
    args <- native_args(period, o$removal, o$susceptibles, o$times,
                        missing = 0L)
    set.seed(1)
    out <- run_nonmarkov(period, args, 200, burn_in = 51, thin = 5,
                      sample_size = 40)
    expect_identical(out$acceptanceRate, c(0L, 0L))
    # Iterations 51, 56, ..., 196 are kept: 30 of 40 slots.
    expect_equal(out$infectionTimes, o$times * 30 / 40)
  }
})

test_that("the shape chain stays in [0.01, 100] and moves", {
  for (period in periods) {
    o <- small_outbreak(period)
    for (shape in c(0.01, 1, 100)) {
      args <- native_args(period, o$removal, o$susceptibles, o$times,
                          shape = shape)
      set.seed(2)
      out <- run_nonmarkov(period, args, 400)
      a <- out$infShapeSIR
      expect_true(all(a >= 0.01 & a <= 100), label = paste(period, shape))
      expect_gt(length(unique(a)), 350)
      expect_false(any(a == shape))
    }
  }
})

test_that("entry checks name the offending value", {
  o <- small_outbreak("gamma")
  cases <- list(
    list(periods, function(a) { a$removal <- 0; a$init$infectionTimes <- -1
                                a$settings$infectedBeforeDay <- 0; a },
         "at least 2 removal times.*got 1"),
    list(periods, function(a) { a$removal <- rep(0, length(a$removal)); a },
         "last removal time must not be 0"),
    list(periods, function(a) { a$init$infectiousShape <- 0.005; a },
         "\\[0.01, 100\\], got 0.005"),
    list(periods, function(a) { a$init$infectiousShape <- 100.5; a },
         "\\[0.01, 100\\], got 100.5"),
    list("gamma", function(a) { a$init$infectiousShape <- 0.4
                                a$priors$theta <- c(0.6, 1); a },
         "must exceed 1.*got 0.4 \\+ 0.6"),
    list("weibull", function(a) { a$removal <- a$removal + 0.5; a },
         "first removal time must be 0, got 0.5")
  )
  for (case in cases) {
    for (period in case[[1]]) {
      args <- case[[2]](native_args(period, o$removal, o$susceptibles,
                                    o$times))
      expect_error(run_nonmarkov(period, args, 10),
                   paste0(if (period == "gamma") "gammaMH_SIR" else
                     "weibullMH_SIR", ": .*", case[[3]]))
    }
  }
  # Without infection-time moves only the shape limits matter.
  args <- native_args("weibull", o$removal + 0.5, o$susceptibles, o$times,
                      missing = 0L)
  expect_silent(run_nonmarkov("weibull", args, 10))
  args$init$infectiousShape <- 0
  expect_error(run_nonmarkov("weibull", args, 10), "got 0")
  # Keys are checked by name.
  args <- native_args("gamma", o$removal, o$susceptibles, o$times)
  args$priors$theta <- NULL
  expect_error(run_nonmarkov("gamma", args, 10), "priors has no element \"theta\"")
})
