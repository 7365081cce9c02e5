# The timeline of histories whose times are ascending is merged, that of
# others sorted. Handing the same individuals over in reverse order takes the
# sorting path, so each history below is scored both ways: the values must
# agree, and so must the event times and the counts after every run of
# equal times (within a run the order of events is free).

sir_scores <- function(routine, parameters, inf, rem, susceptibles) {
  n <- length(rem)
  .C(routine, as.double(parameters), as.double(inf), as.double(rem),
     as.integer(susceptibles), n, n, ll = double(1), times = double(2 * n),
     codes = integer(2 * n), S = integer(2 * n + 1), I = integer(2 * n + 1),
     PACKAGE = "contagium")
}

# Counts after the last event of each run of equal times.
run_ends <- function(out, counts) {
  K <- length(out$times)
  ends <- c(which(diff(out$times) != 0), K)
  lapply(out[counts], function(x) x[ends + 1])
}

sir_histories <- list(
  list(label = "no ties", inf = c(-1, 0.5, 1.5, 2.2),
       rem = c(0, 2, 3, 4.5)),
  list(label = "an infection at a removal time", inf = c(-1, 0, 1, 2),
       rem = c(0, 2, 3, 4)),
  list(label = "removals tied with each other", inf = c(-2, -1, 0.5, 1),
       rem = c(0, 3, 3, 3)),
  list(label = "two removals at time 0", inf = c(-2, -1, -0.5),
       rem = c(0, 0, 2)),
  list(label = "a case removed before it is infected",
       inf = c(-1, -0.5, 2.5), rem = c(0, 2, 2.4)),
  list(label = "an infection after every infective has gone",
       inf = c(-1, 0.5, 0.6), rem = c(0, 1, 2))
)

test_that("merged and sorted SIR timelines score alike", {
  routines <- list(expLkhood_SIR = c(0.1, 0.5),
                   gammaLkhood_SIR = c(0.1, 0.5, 1.7),
                   weibullLkhood_SIR = c(0.1, 0.5, 1.7))
  for (h in sir_histories) {
    back <- rev(seq_along(h$rem))
    for (routine in names(routines)) {
      merged <- sir_scores(routine, routines[[routine]], h$inf, h$rem, 8)
      sorted <- sir_scores(routine, routines[[routine]], h$inf[back],
                           h$rem[back], 8)
      label <- paste(routine, h$label)
      expect_equal(merged$ll, sorted$ll, tolerance = 1e-13, label = label)
      expect_identical(merged$times, sorted$times, label = label)
      expect_identical(run_ends(merged, c("S", "I")),
                       run_ends(sorted, c("S", "I")), label = label)
    }
    expect_identical(is_feasible_sir(h$inf, h$rem),
                     is_feasible_sir(h$inf[back], h$rem[back]),
                     label = h$label)
  }
})

# `feasible`: the verdict of consistent_SEIR. It examines events from
# position 2 on, so where a run of equal times spans positions 1 and 2 the
# verdict depends on the order within the run, which the sort sets by the
# layout of its input: those histories keep the sort, and reversing them
# may change the verdict. The verdicts given are those the sort gives.
seir_histories <- list(
  list(label = "no ties", inf = c(-2, -1.2, 0.2), lat = c(-1, 0.1, 1),
       rem = c(0, 1.5, 3), feasible = TRUE, early_tie = FALSE),
  list(label = "the second infection at the first latency end",
       inf = c(-2, -1, 0.5), lat = c(-1, 0, 1), rem = c(0, 1, 2),
       feasible = FALSE, early_tie = TRUE),
  list(label = "all three kinds at one time", inf = c(-2, -1, 1),
       lat = c(-1, 1, 2), rem = c(1, 2, 3), feasible = FALSE,
       early_tie = TRUE),
  list(label = "an infection at a later latency end",
       inf = c(-3, -2, 0.5), lat = c(-2.5, 0.5, 1), rem = c(1, 1.5, 2),
       feasible = TRUE, early_tie = FALSE),
  list(label = "an infection with no infective", inf = c(-2, -1.5, 2.5),
       lat = c(-1, 1, 3), rem = c(0, 2, 4), feasible = FALSE,
       early_tie = FALSE)
)

test_that("merged and sorted SEIR timelines score and check alike", {
  for (h in seir_histories) {
    back <- rev(seq_along(h$rem))
    merged <- native_seir("expLkhood_SEIR", c(0.2, 1, 0.5), h$inf, h$lat,
                          h$rem, 6)
    sorted <- native_seir("expLkhood_SEIR", c(0.2, 1, 0.5), h$inf[back],
                          h$lat[back], h$rem[back], 6)
    expect_equal(merged$ll, sorted$ll, tolerance = 1e-13, label = h$label)
    expect_identical(merged$times, sorted$times, label = h$label)
    expect_identical(run_ends(merged, c("S", "E", "I")),
                     run_ends(sorted, c("S", "E", "I")), label = h$label)
    expect_identical(is_feasible_seir(h$inf, h$lat, h$rem), h$feasible,
                     label = h$label)
    if (!h$early_tie) {
      expect_identical(is_feasible_seir(h$inf[back], h$lat[back],
                                        h$rem[back]),
                       h$feasible, label = paste(h$label, "reversed"))
    }
  }
})
