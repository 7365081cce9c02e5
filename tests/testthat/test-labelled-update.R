# update() continues every chain of a labelled fit from its final state and
# stream: the same draws as one longer run with the same seed.

continued_fit <- function(model, iterations, chains) {
  removals <- abakaliki$removal_day[1:14]
  vague <- c(0.1, 0.1)
  fit <- function(...) suppressWarnings(switch(model,
    sir_exponential = sir_mcmc(removals, 60, ...,
      priors = list(infection_rate = vague, removal_rate = vague)),
    sir_gamma = sir_mcmc(removals, 60, period = "gamma", ...,
      priors = list(infection_rate = vague, infectious_scale = vague,
                    infectious_shape = c(2, 1))),
    seir_fixed = seir_mcmc(removals, 60, latent = latent_fixed(2),
      period = "weibull", ...,
      priors = list(infection_rate = vague, infectious_scale = vague,
                    infectious_shape = c(2, 1))),
    seir_gamma = seir_mcmc(removals, 60, latent = latent_gamma(), ...,
      priors = list(infection_rate = vague, latent_rate = vague,
                    latent_shape = c(2, 1), removal_rate = vague))))
  fit(iterations = iterations, burn_in = 40, thin = 3, seed = 9,
      chains = chains, keep_times = TRUE)
}

test_that("update() gives the draws of one longer run with the same seed", {
  cases <- expand.grid(model = c("sir_exponential", "sir_gamma",
                                 "seir_fixed", "seir_gamma"),
                       chains = c(1, 2), first = c(200, 251),
                       stringsAsFactors = FALSE)
  for (i in seq_len(nrow(cases))) {
    case <- cases[i, ]
    label <- paste(case$model, case$chains, "chains, first", case$first)
    longer <- continued_fit(case$model, case$first + 150, case$chains)
    first <- continued_fit(case$model, case$first, case$chains)
    continued <- suppressWarnings(update(first, iterations = 150))
    expect_identical(continued$run, longer$run, label = label)
    expect_equal(as.matrix(continued$chains), as.matrix(longer$chains),
                 tolerance = 1e-12, label = label)
    expect_identical(coda::mcpar(coda::as.mcmc.list(continued$chains)[[1]]),
                     coda::mcpar(coda::as.mcmc.list(longer$chains)[[1]]),
                     label = label)
    for (part in c("log_likelihood", "infection_draws", "latency_draws",
                   "infection_times", "latency_times", "final_state",
                   "accepted", "moves")) {
      expect_equal(continued[[part]], longer[[part]], tolerance = 1e-12,
                   label = paste(label, part))
    }
    # A saved fit continues the same way.
    restored <- unserialize(serialize(first, NULL))
    expect_equal(as.matrix(suppressWarnings(update(restored, 150))$chains),
                 as.matrix(longer$chains), tolerance = 1e-12, label = label)
  }
})

test_that("the whole-history moves' steps are tuned during burn-in only and kept in the state", {
  # The steps after a burn-in of 40 are those the kept chain runs with,
  # whatever its length, and not the untuned ones (a log factor of 0 for
  # small outbreaks); a continuation starts from them (the test above).
  for (model in c("sir_gamma", "seir_fixed", "seir_gamma")) {
    short <- continued_fit(model, 60, 1)$native$finalState$steps
    long <- continued_fit(model, 200, 1)$native$finalState$steps
    expect_identical(short, long, label = model)
    # (seir_fixed's one tuned move may stay at its longest steps)
    if (model != "seir_fixed") expect_true(any(short != 0), label = model)
    expect_true(all(is.finite(short) & short <= log(4)), label = model)
  }
  # A state whose steps are not the chain's is refused by name.
  native <- continued_fit("sir_gamma", 60, 1)$native
  for (steps in list(c(0, 0, 0), c(0, NaN))) {
    state <- native$finalState
    state$steps <- steps
    expect_error(.Call(contagium:::C_labelledSIRChain, native$setup$removals,
                       native$setup$population, native$setup$model_list,
                       state, native$setup$options), "'steps'")
  }
})

test_that("a labelled fit's final state is a valid `init`", {
  # `init` refuses names it does not know, so every name must be one of
  # its own; a run that keeps its times where they start shows that the
  # state's times are taken.
  removals <- abakaliki$removal_day[1:14]
  for (model in c("sir_exponential", "sir_gamma", "seir_fixed",
                  "seir_gamma")) {
    fit <- continued_fit(model, 100, 1)
    again <- suppressWarnings(switch(model,
      sir_exponential = sir_mcmc(removals, 60, init = fit$final_state,
                                 iterations = 3, burn_in = 0, chains = 1,
                                 update_infection_times = FALSE,
                                 keep_times = TRUE),
      sir_gamma = sir_mcmc(removals, 60, period = "gamma",
                           init = fit$final_state, iterations = 3,
                           burn_in = 0, chains = 1,
                           update_infection_times = FALSE, keep_times = TRUE),
      seir_fixed = seir_mcmc(removals, 60, latent = latent_fixed(2),
                             period = "weibull", init = fit$final_state,
                             iterations = 3, burn_in = 0, chains = 1),
      seir_gamma = seir_mcmc(removals, 60, latent = latent_gamma(),
                             init = fit$final_state, iterations = 3,
                             burn_in = 0, chains = 1)))
    expect_s3_class(again, "contagium_fit")
    if (startsWith(model, "sir")) {
      for (k in 1:3) {
        expect_equal(again$infection_draws[k, ],
                     fit$final_state$infection_times, label = model)
      }
    }
  }
})

test_that("the final states of several chains start as many chains", {
  removals <- abakaliki$removal_day[1:14]
  # SIR with the times held where they start: each chain's kept times are
  # its own state's.
  fit <- continued_fit("sir_gamma", 100, 2)
  expect_length(fit$final_state, 2)
  again <- suppressWarnings(sir_mcmc(removals, 60, period = "gamma",
                                     init = fit$final_state, iterations = 2,
                                     burn_in = 0, chains = 2, seed = 1,
                                     update_infection_times = FALSE,
                                     keep_times = TRUE))
  for (chain in 1:2) {
    for (row in 2 * (chain - 1) + 1:2) {
      expect_equal(again$infection_draws[row, ],
                   fit$final_state[[chain]]$infection_times)
    }
  }
  seir <- continued_fit("seir_gamma", 100, 2)
  again <- suppressWarnings(seir_mcmc(removals, 60, latent = latent_gamma(),
                                      init = seir$final_state, iterations = 2,
                                      burn_in = 0, chains = 2, seed = 1))
  expect_length(again$final_state, 2)
  expect_error(sir_mcmc(removals, 60, period = "gamma",
                        init = fit$final_state, iterations = 2, burn_in = 0,
                        chains = 3),
               "`init` holds starting values for 2 chains", fixed = TRUE)
})

test_that("update() refuses what it cannot continue, naming the argument", {
  fit <- continued_fit("sir_exponential", 100, 1)
  ordered <- suppressWarnings(sir_mcmc(abakaliki$removal_day, 119,
                                       engine = "ordered", iterations = 200,
                                       burn_in = 10, chains = 1, seed = 1))
  cases <- list(
    list(call = quote(update(ordered, iterations = 10)), error = "`object`"),
    list(call = quote(update(fit)), error = "`iterations` is missing"),
    list(call = quote(update(fit, iterations = 0)), error = "`iterations`"),
    list(call = quote(update(fit, iterations = 2.5)), error = "`iterations`"),
    list(call = quote(update(fit, iterations = "10")), error = "`iterations`"),
    list(call = quote(update(fit, 10, thin = 2)), error = "`thin`"))
  for (case in cases) {
    expect_error(eval(case$call), case$error, fixed = TRUE,
                 label = deparse(case$call))
  }
})
