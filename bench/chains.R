# Four chains of one fit, one after the other and in four background
# sessions: the seconds of each and their ratio, measured side by side,
# and a check that both backends give the same draws.
library(contagium)
options(contagium.check_convergence = FALSE)

run <- function() {
  sir_mcmc(abakaliki$removal_day, 119, period = "gamma", chains = 4,
           iterations = 400000, seed = 1)
}

future::plan(future::sequential)
sequential <- system.time(a <- run())[["elapsed"]]
future::plan(future::multisession, workers = 4)
invisible(run())  # start the workers and load the package in them
parallel <- system.time(b <- run())[["elapsed"]]
future::plan(future::sequential)

stopifnot(identical(a$chains, b$chains))
cat(sprintf(paste("sequential %.2f s, multisession (4 workers) %.2f s:",
                  "%.2f times faster\n"),
            sequential, parallel, sequential / parallel))
