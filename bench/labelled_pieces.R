# What running a labelled chain in pieces costs, measured side by side in
# one run: one chain on Abakaliki (SIR, gamma periods) and on Hagelloch
# (SEIR), run as one piece, in the default pieces of about a tenth of a
# second, and in pieces of 10 iterations; the median of three timings of
# each, and the ratios to one piece. The chains are the same in all three
# (checked). Then the time from SIGINT to the end of a default four-chain
# run in a fresh R process.
# Run with: R_LIBS=<library> Rscript bench/labelled_pieces.R

suppressPackageStartupMessages(library(contagium))
options(contagium.check_convergence = FALSE)

elapsed <- function(expr) {
  t <- proc.time()
  force(expr)
  (proc.time() - t)[["elapsed"]]
}

timed <- function(call) {
  seconds <- numeric(3)
  for (k in 1:3) seconds[k] <- elapsed(value <- call())
  list(value = value, seconds = stats::median(seconds))
}

fits <- list(
  "SIR gamma, Abakaliki, 20000 sweeps" = function()
    sir_mcmc(abakaliki$removal_day, 119, period = "gamma",
             iterations = 20000, burn_in = 1000, chains = 1, seed = 1),
  "SEIR, Hagelloch, 2000 sweeps" = function()
    seir_mcmc(hagelloch$removal_day, 187, iterations = 2000, burn_in = 200,
              chains = 1, seed = 1))
pieces <- list("one piece" = 1e9, "default" = NULL, "10 iterations" = 10)
for (name in names(fits)) {
  times <- numeric(0)
  chains <- list()
  for (p in names(pieces)) {
    options(contagium.piece_iterations = pieces[[p]])
    run <- timed(fits[[name]])
    times[p] <- run$seconds
    chains[[p]] <- as.matrix(run$value$chains)
  }
  options(contagium.piece_iterations = NULL)
  same <- all(vapply(chains, identical, NA, chains[[1]]))
  cat(sprintf("%s: %s; same chains: %s\n", name,
              paste(sprintf("%s %.2f s (x%.3f)", names(times), times,
                            times / times[1]), collapse = ", "), same))
}

if (requireNamespace("processx", quietly = TRUE)) {
  for (plan in c("sequential", "multisession")) {
    ready <- tempfile()
    script <- tempfile(fileext = ".R")
    writeLines(c("library(contagium)",
                 if (plan == "multisession")
                   "future::plan(future::multisession, workers = 4)",
                 sprintf("file.create('%s')", ready),
                 "fit <- sir_mcmc(abakaliki$removal_day, 119, iterations = 1e8)"),
               script)
    child <- processx::process$new(
      file.path(R.home("bin"), "Rscript"), script,
      env = c("current", R_LIBS = paste(.libPaths(), collapse = ":")))
    while (!file.exists(ready)) Sys.sleep(0.05)
    Sys.sleep(3)
    sent <- Sys.time()
    child$interrupt()
    child$wait(60000)
    cat(sprintf("SIGINT to the end of a default four-chain run (%s): %.2f s\n",
                plan, as.double(Sys.time() - sent, units = "secs")))
  }
}
