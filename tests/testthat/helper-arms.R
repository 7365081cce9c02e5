# The internal test hooks of adaptive rejection Metropolis sampling: arms()
# and arms_simple() run on built-in log densities chosen by name (see
# src/ordered/samplers/arms_test_hook.cpp).

arms_call <- function(density, parameters, initial_x, bounds,
                      convexity = 1, capacity = 100L, metropolis = 0L,
                      previous = 0, n = 1L, centiles = double(),
                      max_trials = 0L) {
  .Call("arms_test_run", density, as.double(parameters),
        as.double(initial_x), as.double(bounds), as.double(convexity),
        as.integer(capacity), as.integer(metropolis), as.double(previous),
        as.integer(n), as.double(centiles), as.integer(max_trials),
        PACKAGE = "contagium")
}

arms_simple_calls <- function(density, parameters, bounds,
                              initial_count = 10L, metropolis = 0L,
                              previous = 0, calls = 1L, chain = FALSE) {
  .Call("arms_test_simple", density, as.double(parameters),
        as.integer(initial_count), as.double(bounds), as.integer(metropolis),
        as.double(previous), as.integer(calls), chain, PACKAGE = "contagium")
}

arms_fault <- function(which) {
  .Call("arms_test_fault", which, PACKAGE = "contagium")
}

# The abscissae arms_simple() places: equally spaced inside the bounds.
spaced <- function(bounds, n) {
  bounds[1] + seq_len(n) * (bounds[2] - bounds[1]) / (n + 1)
}
