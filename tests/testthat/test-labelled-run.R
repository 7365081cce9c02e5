# A labelled chain runs in pieces, with R code between them: the pieces
# must not change the draws, progress is reported within a chain, and a
# user interrupt stops the run as R's own interrupt.

labelled_fit <- function(model, chains = 1, iterations = 300, ...) {
  removals <- abakaliki$removal_day[1:12]
  vague <- c(0.1, 0.1)
  switch(model,
    sir_exponential = sir_mcmc(removals, 60, iterations = iterations,
      burn_in = 50, thin = 3, chains = chains, seed = 3, keep_times = TRUE,
      priors = list(infection_rate = vague, removal_rate = vague), ...),
    sir_weibull = sir_mcmc(removals, 60, period = "weibull",
      iterations = iterations, burn_in = 50, thin = 3, chains = chains,
      seed = 3, keep_times = TRUE,
      priors = list(infection_rate = vague, infectious_scale = vague,
                    infectious_shape = c(2, 1)), ...),
    seir_fixed = seir_mcmc(removals, 60, latent = latent_fixed(2),
      period = "gamma", iterations = iterations, burn_in = 50, thin = 3,
      chains = chains, seed = 3, keep_times = TRUE,
      priors = list(infection_rate = vague, infectious_scale = vague,
                    infectious_shape = c(2, 1)), ...),
    seir_estimated = seir_mcmc(removals, 60, iterations = iterations,
      burn_in = 50, thin = 3, chains = chains, seed = 3, keep_times = TRUE,
      priors = list(infection_rate = vague, latent_rate = vague,
                    removal_rate = vague), ...))
}

chain_values <- function(fit) {
  list(chains = lapply(coda::as.mcmc.list(fit$chains), unclass),
       log_likelihood = fit$log_likelihood, infection = fit$infection_draws,
       latency = fit$latency_draws, infection_means = fit$infection_times,
       accepted = fit$accepted, moves = fit$moves,
       final_state = fit$final_state)
}

quietly <- function(expr) suppressWarnings(expr)

test_that("the pieces of a run do not change its draws", {
  cases <- expand.grid(model = c("sir_exponential", "sir_weibull",
                                 "seir_fixed", "seir_estimated"),
                       chains = c(1, 2), stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    one_piece <- withr::with_options(
      list(contagium.piece_iterations = 1e9),
      quietly(labelled_fit(cases$model[i], cases$chains[i])))
    for (size in list(1, 7, NULL)) {
      pieces <- withr::with_options(
        list(contagium.piece_iterations = size),
        quietly(labelled_fit(cases$model[i], cases$chains[i])))
      expect_identical(chain_values(pieces), chain_values(one_piece),
                       label = paste(cases$model[i], cases$chains[i],
                                     "chains, pieces of", format(size)))
    }
  }
})

test_that("progress is reported within each chain", {
  skip_if_not_installed("progressr")
  withr::local_options(progressr.enable = TRUE,
                       contagium.piece_iterations = 40)
  for (model in c("sir_weibull", "seir_estimated")) {
    for (chains in c(1, 2)) {
      steps <- numeric(0)
      withCallingHandlers(
        quietly(labelled_fit(model, chains, iterations = 400)),
        progression = function(condition) {
          if (identical(condition$type, "update")) {
            steps <<- c(steps, condition$amount)
          }
        })
      expect_identical(sum(steps), 400 * chains)
      # Ten pieces of 40 iterations per chain.
      expect_equal(sum(steps > 0), 10 * chains)
    }
  }
})

test_that("an interrupt during a run is R's interrupt, caught by tryCatch", {
  skip_on_os("windows")
  # The interrupt arrives during the run: sent after a piece, it is found
  # either between pieces or inside the next one.
  cases <- expand.grid(model = c("sir_weibull", "seir_estimated"),
                       chains = c(1, 2), piece = c(5, 600),
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    sent <- FALSE
    withr::local_options(
      contagium.piece_iterations = cases$piece[i],
      contagium.after_piece = function(done) {
        if (!sent) {
          sent <<- TRUE
          tools::pskill(Sys.getpid(), tools::SIGINT)
        }
      })
    caught <- tryCatch(
      quietly(labelled_fit(cases$model[i], cases$chains[i],
                           iterations = 1e6)),
      interrupt = function(condition) "interrupted")
    expect_identical(caught, "interrupted",
                     label = paste(cases$model[i], cases$chains[i],
                                   "chains, pieces of", cases$piece[i]))
    expect_true(sent)
  }
  # The session goes on as before.
  withr::local_options(contagium.after_piece = NULL)
  expect_s3_class(quietly(labelled_fit("sir_exponential")), "contagium_fit")
})

test_that("SIGINT stops a long default run in a fresh R process", {
  skip_on_cran()
  skip_on_os("windows")
  skip_if_not_installed("processx")
  plans <- c("sequential", if (requireNamespace("future", quietly = TRUE))
    "multisession")
  for (plan in plans) {
    ready <- tempfile()
    script <- tempfile(fileext = ".R")
    writeLines(c(
      "library(contagium)",
      if (plan == "multisession")
        "future::plan(future::multisession, workers = 2)",
      sprintf("file.create('%s')", ready),
      "fit <- sir_mcmc(abakaliki$removal_day, 119, iterations = 1e8)",
      "cat('finished\\n')"), script)
    child <- processx::process$new(
      file.path(R.home("bin"), "Rscript"), script, stdout = "|",
      stderr = "2>&1",
      env = c("current", R_LIBS = paste(.libPaths(), collapse = ":")))
    waited <- 0
    while (!file.exists(ready) && child$is_alive() && waited < 60) {
      Sys.sleep(0.1)
      waited <- waited + 0.1
    }
    expect_true(file.exists(ready), label = paste(plan, "run started"))
    # Time for the chains to start, in the workers too.
    Sys.sleep(3)
    child$interrupt()
    child$wait(15000)
    alive <- child$is_alive()
    if (alive) child$kill()
    expect_false(alive, label = paste(plan, "run still going after SIGINT"))
    expect_false(any(grepl("finished", child$read_all_output_lines())))
  }
})
