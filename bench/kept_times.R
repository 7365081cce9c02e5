# Memory of the kept times, measured in one run: the peak memory R uses
# during a labelled fit with keep_times = TRUE, less that of the same fit
# with keep_times = FALSE, over the size of the draws x cases matrices the
# fit returns (1 means the run never held more than those matrices), and
# the same for the memory the fit holds once the run is over. One chain,
# SIR and SEIR.
# Run with: R_LIBS=<library> Rscript bench/kept_times.R

suppressPackageStartupMessages(library(contagium))

# The peak and the held memory of a run, in MB above what R held before
# it: the peak during the run, and what stays with its result (the fit
# and the native result it keeps, counted once however shared).
peak_mb <- function(run) {
  invisible(gc(reset = TRUE))
  before <- sum(gc()[, 2])
  value <- run()
  used <- gc()
  list(value = value, mb = sum(used[, 6]) - before,
       held = sum(used[, 2]) - before)
}

set.seed(3)
epi <- simulate_sir(2999, beta = 2 / 3000, rate = 1, min_cases = 1500)
rem <- epi$removal_times
n <- length(rem)
init <- list(infection_times = epi$infection_times,
             infection_rate = 2 / 3000, removal_rate = 1)
sir <- function(keep) function()
  suppressWarnings(sir_mcmc(rem, 2999, init = init, iterations = 2100,
                            burn_in = 100, keep_times = keep, chains = 1,
                            seed = 1))
seir <- function(keep) function()
  suppressWarnings(seir_mcmc(rem, 2999, iterations = 1100, burn_in = 100,
                             keep_times = keep, chains = 1, seed = 1))
rows <- list()
for (model in c("SIR", "SEIR")) {
  run <- if (model == "SIR") sir else seir
  peak_mb(run(FALSE))  # loads what the first fit loads
  with <- peak_mb(run(TRUE))
  without <- peak_mb(run(FALSE))
  fit <- with$value
  matrices <- if (model == "SIR") list(fit$infection_draws) else
    list(fit$infection_draws, fit$latency_draws)
  matrix_mb <- sum(vapply(matrices, function(m) 8 * length(m), 0)) / 2^20
  rows[[model]] <- data.frame(
    model = model, cases = n, kept = nrow(fit$infection_draws),
    matrix_mb = matrix_mb, peak_mb = with$mb, peak_without_mb = without$mb,
    peak_over_matrix = (with$mb - without$mb) / matrix_mb,
    held_over_matrix = (with$held - without$held) / matrix_mb)
}
print(do.call(rbind, rows), digits = 3, row.names = FALSE)
