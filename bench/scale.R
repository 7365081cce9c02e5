# Cost and mixing of the labelled engines as the outbreak grows, measured
# side by side in one run (one chain each):
#   1. seconds per 1,000 sweeps, and evaluations per sweep (the time of a
#      sweep over the time of one from-scratch evaluation of the labelled
#      likelihood of the same history), at about 1,000, 10,000 and 100,000
#      cases, for exponential SIR, gamma SIR and SEIR with the latent rate
#      estimated; the growth exponent of the sweep time from 1,000 to
#      100,000 cases (1 is linear);
#   2. effective samples of beta per sweep at 1,000 and 10,000 cases
#      after 1,000 sweeps of burn-in (which tune the steps of the
#      whole-history moves), for the same three models, and their ratio.
# The sweeps of part 1 are kept sweeps after a short burn-in (30 to 100
# sweeps), so that their steps are the tuned ones.
# Population 1.3 times the cases, R0 2, mean periods 1.
# Run with: R_LIBS=<library> Rscript bench/scale.R [sizes]
#   e.g. Rscript bench/scale.R 1000,10000 (without the 100,000-case runs)

suppressPackageStartupMessages(library(contagium))

args <- commandArgs(TRUE)
sizes <- if (length(args) >= 1) as.numeric(strsplit(args[1], ",")[[1]]) else
  c(1000, 10000, 100000)

elapsed <- function(expr) {
  t <- proc.time()
  force(expr)
  (proc.time() - t)[["elapsed"]]
}

# A possible history of about `cases` cases, grown in generations of a
# branching process thinned by the susceptibles left (an event-driven
# simulation is slow in R at this size). latent = 0 gives SIR.
large_history <- function(cases, population, latent, r0 = 2, period = 1) {
  infection <- 0
  onset <- if (latent > 0) stats::rexp(1, 1 / latent) else 0
  removal <- onset + stats::rexp(1, 1 / period)
  frontier <- 1
  while (length(infection) < cases && length(frontier)) {
    next_frontier <- list()
    for (i in frontier) {
      left <- 1 - length(infection) / population
      k <- stats::rpois(1, r0 * left)
      if (k == 0) next
      t <- stats::runif(k, onset[i], removal[i])
      o <- if (latent > 0) t + stats::rexp(k, 1 / latent) else t
      infection <- c(infection, t)
      onset <- c(onset, o)
      removal <- c(removal, o + stats::rexp(k, 1 / period))
      next_frontier[[length(next_frontier) + 1]] <-
        length(infection) - k + seq_len(k)
      if (length(infection) >= cases) break
    }
    frontier <- unlist(next_frontier)
  }
  o <- order(removal)
  list(infection = infection[o], onset = onset[o], removal = removal[o])
}

history_of <- function(size, latent) {
  set.seed(size + latent)
  population <- round(1.3 * size)
  repeat {
    h <- large_history(size, population, latent)
    if (length(h$removal) >= size) break
  }
  h$population <- population
  h
}

# Seconds per kept sweep: a run of b burn-in and k kept sweeps less a run
# of b and one, so that what a run costs besides its kept sweeps (checks,
# start, result, the burn-in that tunes the steps) drops out.
sweep_seconds <- function(run, k, b) {
  (elapsed(run(b + k + 1, b)) - elapsed(run(b + 1, b))) / k
}

fitters <- list(
  sir_exponential = function(h, k, iterations = k, burn_in = 0) {
    init <- list(infection_times = h$infection,
                 infection_rate = 2 / h$population, removal_rate = 1)
    suppressWarnings(sir_mcmc(h$removal, h$population - 1, init = init,
                              iterations = iterations, burn_in = burn_in,
                              chains = 1, seed = 1))
  },
  sir_gamma = function(h, k, iterations = k, burn_in = 0) {
    init <- list(infection_times = h$infection,
                 infection_rate = 2 / h$population, infectious_scale = 1,
                 infectious_shape = 1)
    suppressWarnings(sir_mcmc(h$removal, h$population - 1, period = "gamma",
                              init = init, iterations = iterations,
                              burn_in = burn_in, chains = 1, seed = 1))
  },
  seir_estimated = function(h, k, iterations = k, burn_in = 0) {
    init <- list(infection_times = h$infection, latency_times = h$onset,
                 infection_rate = 2 / h$population, latent_rate = 1,
                 removal_rate = 1)
    suppressWarnings(seir_mcmc(h$removal, h$population - 1, init = init,
                               iterations = iterations, burn_in = burn_in,
                               chains = 1, seed = 1))
  })

evaluation_seconds <- function(model, h) {
  reps <- max(5, round(2e6 / length(h$removal)))
  run <- switch(model,
    sir_exponential = function()
      .Call("labelledLoglikSIR", h$infection, h$removal, h$population, 0L,
            c(1, 1, 1.5), PACKAGE = "contagium"),
    sir_gamma = function()
      .Call("labelledLoglikSIR", h$infection, h$removal, h$population, 1L,
            c(1, 1, 1.5), PACKAGE = "contagium"),
    seir_estimated = function()
      .Call(contagium:::C_labelledLoglikSEIR, h$infection, h$onset,
            h$removal, as.double(h$population), c(0, 1, 1, 0), c(0, 1, 1),
            2 / h$population))
  elapsed(for (k in seq_len(reps)) run()) / reps
}

cat("1. Cost of a sweep\n")
rows <- list()
for (size in sizes) {
  histories <- list(sir = history_of(size, 0), seir = history_of(size, 1))
  for (model in names(fitters)) {
    h <- if (model == "seir_estimated") histories$seir else histories$sir
    k <- max(5, round(4e5 / size))
    b <- max(30, round(1e5 / size))
    sweep <- sweep_seconds(function(j, b) fitters[[model]](h, j, j, b), k, b)
    evaluation <- evaluation_seconds(model, h)
    rows[[length(rows) + 1]] <- data.frame(
      model = model, cases = length(h$removal), burn_in = b, sweeps = k,
      seconds_per_1000_sweeps = 1000 * sweep,
      evaluation_ms = 1000 * evaluation,
      evaluations_per_sweep = sweep / evaluation)
  }
}
cost <- do.call(rbind, rows)
print(cost, digits = 3, row.names = FALSE)
if (length(sizes) > 1) {
  for (model in names(fitters)) {
    m <- cost[cost$model == model, ]
    m <- m[order(m$cases), ]
    k <- nrow(m)
    cat(sprintf("%s: growth exponent of the sweep time from %d to %d cases: %.2f\n",
                model, m$cases[1], m$cases[k],
                log(m$seconds_per_1000_sweeps[k] / m$seconds_per_1000_sweeps[1]) /
                  log(m$cases[k] / m$cases[1])))
  }
}
cat("required: exponent <= 1.15; at 100,000 cases <= 6 evaluations per sweep (SIR), <= 10 (SEIR)\n\n")

cat("2. Effective samples of beta per sweep after 1000 sweeps of burn-in\n")
mixing <- list()
for (model in names(fitters)) {
  for (size in intersect(sizes, c(1000, 10000))) {
    h <- history_of(size, if (model == "seir_estimated") 1 else 0)
    kept <- 4000
    fit <- fitters[[model]](h, kept, iterations = kept + 1000, burn_in = 1000)
    ess <- unname(coda::effectiveSize(fit$chains[, "beta"]))
    mixing[[length(mixing) + 1]] <- data.frame(
      model = model, cases = length(h$removal), sweeps = kept,
      ess_beta = ess, ess_per_sweep = ess / kept)
  }
}
mixing <- do.call(rbind, mixing)
print(mixing, digits = 3, row.names = FALSE)
for (model in names(fitters)) {
  m <- mixing[mixing$model == model, ]
  if (nrow(m) == 2) {
    cat(sprintf("%s: ratio of ESS per sweep, %d cases / %d cases: %.2f (required >= 0.5)\n",
                model, m$cases[2], m$cases[1],
                m$ess_per_sweep[2] / m$ess_per_sweep[1]))
  }
}
