# The event index of the labelled engine keeps its likelihood terms by
# running sums; thousands of random moves must leave them equal to a
# from-scratch evaluation.

moves_check <- function(infection, removal, population, batches = 10,
                        moves = 500, scale = 1) {
  out <- .Call("labelledMovesCheck", as.double(infection),
               as.double(removal), as.double(population),
               as.integer(batches), as.integer(moves), as.double(scale),
               PACKAGE = "contagium")
  colnames(out) <- c("pressure", "log_counts", "zeros", "applied", "counts")
  out
}

test_that("running terms equal from-scratch terms after many moves", {
  set.seed(11)
  big <- simulate_sir(300, beta = 0.004, rate = 0.5, min_cases = 100)
  fixtures <- list(
    two_cases = list(c(-1, 0.5), c(0, 1), 3, 1),
    tied_removals = list(c(-3, -2.5, -2, -1), c(0, 0, 0, 2), 6, 2),
    small_population = list(c(-1, 0, 0.5), c(0, 1, 2), 3, 1),
    simulated = list(big$infection_times, big$removal_times, 301, 2)
  )
  for (name in names(fixtures)) {
    f <- fixtures[[name]]
    set.seed(2)
    out <- moves_check(f[[1]], f[[2]], f[[3]], scale = f[[4]])
    expect_lt(max(out[, "pressure"]), 1e-9, label = name)
    expect_lt(max(out[, "log_counts"]), 1e-9, label = name)
    expect_true(all(out[, "zeros"] == 0), label = name)
    expect_true(all(out[, "counts"] == 0), label = name)
    # The check means something only if moves were made.
    expect_gt(sum(out[, "applied"]), 1000, label = name)
  }
})

infector_moves_check <- function(infection, removal, population,
                                 batches = 10, moves = 500, scale = 1) {
  out <- .Call("labelledInfectorMovesCheck", as.double(infection),
               as.double(removal), as.double(population),
               as.integer(batches), as.integer(moves), as.double(scale),
               PACKAGE = "contagium")
  colnames(out) <- c("pressure_change", "infectives", "broken", "applied",
                     "pressure", "irreversible")
  out
}

test_that("moves with infectors match from-scratch terms and stay reversible", {
  set.seed(11)
  big <- simulate_sir(300, beta = 0.004, rate = 0.5, min_cases = 100)
  fixtures <- list(
    two_cases = list(c(-1, -0.5), c(0, 1), 3, 1),
    tied_removals = list(c(-3, -2.5, -2, -1), c(0, 0, 0, 2), 6, 2),
    small_population = list(c(-1, 0, 0.5), c(0, 1, 2), 3, 1),
    # moves far into the past: the index case changes often
    long_periods = list(c(-1, 0, 0.5), c(0, 1, 2), 5, 6),
    simulated = list(big$infection_times, big$removal_times, 301, 2)
  )
  # The infectors are drawn from a possible history.
  for (name in names(fixtures)) {
    f <- fixtures[[name]]
    set.seed(2)
    out <- infector_moves_check(f[[1]], f[[2]], f[[3]], scale = f[[4]])
    expect_lt(max(out[, "pressure_change"]), 1e-9, label = name)
    expect_lt(max(out[, "pressure"]), 1e-9, label = name)
    expect_true(all(out[, "infectives"] == 0), label = name)
    expect_true(all(out[, "broken"] == 0), label = name)
    expect_true(all(out[, "irreversible"] == 0), label = name)
    expect_gt(sum(out[, "applied"]), 1000, label = name)
  }
})
