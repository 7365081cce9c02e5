# The model both fitting functions build: arguments of one engine refused
# by the other, by name and alike in sir_mcmc() and seir_mcmc(); verbose
# meaning the same for both engines; the family table's names agreeing
# from the chains to `final_state` and back to `init`.

r <- abakaliki$removal_day

test_that("an argument of one engine is refused by the other, by name", {
  labelled_only <- "` applies to engine = \"labelled\" only"
  ordered_only <- "` applies to engine = \"ordered\" only"
  cases <- list(
    list(sir_mcmc, "labelled", list(infected_before = sort(r)),
         "infected_before", ordered_only),
    list(sir_mcmc, "labelled", list(period = "gamma", shape_sampler = "arms"),
         "shape_sampler",
         "` \"arms\" is available with engine = \"ordered\" only"),
    list(sir_mcmc, "ordered", list(keep_times = TRUE), "keep_times",
         labelled_only),
    list(sir_mcmc, "ordered", list(move_fraction = 0.5), "move_fraction",
         labelled_only),
    list(seir_mcmc, "labelled", list(infectious_period = c(0, 20)),
         "infectious_period", ordered_only),
    list(seir_mcmc, "labelled", list(min_latent_period = 0.5),
         "min_latent_period", ordered_only),
    list(seir_mcmc, "labelled", list(earliest_infection = -50),
         "earliest_infection", ordered_only),
    list(seir_mcmc, "labelled", list(update_first = TRUE), "update_first",
         ordered_only),
    list(seir_mcmc, "ordered", list(keep_times = TRUE), "keep_times",
         labelled_only),
    list(seir_mcmc, "ordered", list(move_fraction = 0.5), "move_fraction",
         labelled_only)
  )
  for (case in cases) {
    args <- c(list(r, 119, engine = case[[2]], iterations = 20, burn_in = 0,
                   chains = 1), case[[3]])
    expect_error(do.call(case[[1]], args), paste0("`", case[[4]], case[[5]]),
                 fixed = TRUE, label = case[[4]])
  }
  # Their default values mean "not given", whichever engine runs.
  expect_s3_class(seir_mcmc(r, 119, infectious_period = c(0, Inf),
                            min_latent_period = 0, keep_times = FALSE,
                            iterations = 20, burn_in = 0, chains = 1),
                  "contagium_fit")
  expect_s3_class(sir_mcmc(r, 119, engine = "ordered", keep_times = FALSE,
                           move_fraction = 1, iterations = 20, burn_in = 0,
                           chains = 1),
                  "contagium_fit")
})

test_that("seir_mcmc() names an argument it does not have", {
  expect_error(seir_mcmc(r, 119, move_fractions = 0.5, iterations = 20),
               "unused argument \\(move_fractions")
  expect_error(seir_mcmc(r, 119, engine = "ordered", move_fractions = 0.5),
               "unused argument \\(move_fractions")
})

test_that("bad arguments are refused before any chain draws", {
  # A run that fails its checks leaves R's generator untouched.
  cases <- list(
    quote(sir_mcmc(r, 119, chains = 0)),
    quote(sir_mcmc(r, 119, verbose = NA)),
    quote(sir_mcmc(r, 119, priors = list(R0 = c(1, 1, 1)))),
    quote(seir_mcmc(r, 119, latent = "gamma")),
    quote(seir_mcmc(r, 119, priors = list(infectious_cv = prior_gamma(1, 1)))),
    quote(seir_mcmc(r, 119, engine = "ordered", update_first = NA)),
    quote(sir_mcmc(r, 119, engine = "ordered", priors = list(theta = -1)))
  )
  for (call in cases) {
    set.seed(1)
    before <- .Random.seed
    expect_error(eval(call), "^`", label = deparse(call)[1])
    expect_identical(.Random.seed, before, label = deparse(call)[1])
  }
})

test_that("verbose prints progress and the mean times for either engine", {
  cases <- list(
    list(sir_mcmc, list(), "infection"),
    list(sir_mcmc, list(engine = "ordered"), NULL),
    list(seir_mcmc, list(latent = latent_fixed(2)), c("infection", "latency")),
    list(seir_mcmc, list(latent = latent_fixed(2), engine = "ordered"), NULL)
  )
  for (case in cases) {
    args <- c(list(r, 119, iterations = 200, burn_in = 0, chains = 1,
                   seed = 3), case[[2]])
    quiet <- do.call(case[[1]], args)
    printed <- capture.output(loud <- do.call(case[[1]],
                                              c(args, verbose = TRUE)))
    # The same draws, with ten counts of progress and one row per case.
    expect_identical(as.matrix(loud$chains), as.matrix(quiet$chains))
    counts <- grep("^\\.+ +[0-9]+$", printed, value = TRUE)
    expect_identical(as.numeric(sub("^\\.+ +", "", counts)),
                     seq(20, 200, by = 20))
    table_rows <- length(printed) - length(counts)
    expect_gte(table_rows, length(r))
    if (!is.null(case[[3]])) {
      header <- printed[length(counts) + 1]
      for (column in c("case", case[[3]], "removal")) {
        expect_match(header, column, fixed = TRUE)
      }
      # The labelled table is in the removals' own time.
      rows <- utils::read.table(text = printed[-seq_len(length(counts))],
                                header = TRUE)
      expect_equal(rows$removal, sort(r))
      expect_equal(sort(rows$infection), sort(quiet$infection_times),
                   tolerance = 1e-4)
    }
  }
})

test_that("each family's chains, final state and init share their names", {
  cases <- list(
    list(sir_mcmc, list(period = "exponential"), c("beta", "gamma"),
         c("infection_times", "infection_rate", "removal_rate")),
    list(sir_mcmc, list(period = "gamma"), c("beta", "theta", "shape"),
         c("infection_times", "infection_rate", "infectious_scale",
           "infectious_shape")),
    list(sir_mcmc, list(period = "weibull"), c("beta", "theta", "shape"),
         c("infection_times", "infection_rate", "infectious_scale",
           "infectious_shape")),
    list(seir_mcmc, list(latent = latent_gamma(), period = "weibull"),
         c("beta", "delta", "latent_shape", "theta", "shape"),
         c("infection_times", "latency_times", "infection_rate",
           "latent_rate", "latent_shape", "infectious_scale",
           "infectious_shape")),
    list(seir_mcmc, list(latent = latent_fixed(2), period = "exponential"),
         c("beta", "gamma"),
         c("infection_times", "latency_times", "infection_rate",
           "removal_rate"))
  )
  for (case in cases) {
    args <- c(list(r, 119, iterations = 30, burn_in = 0, chains = 2,
                   seed = 4), case[[2]])
    fit <- do.call(case[[1]], args)
    label <- paste(unlist(lapply(case[[2]], format)), collapse = " ")
    expect_identical(colnames(as.matrix(fit$chains[[1]])), case[[3]],
                     label = label)
    state <- fit$final_state[[2]]
    expect_setequal(names(state), case[[4]])
    # The prior of every chain is stated for that chain.
    expect_setequal(prior_summary(fit)$variable, case[[3]])
    # The final state starts a chain where the fit left it.
    again <- do.call(case[[1]], c(args[names(args) != "chains"],
                                  list(chains = 1, init = state)))
    first <- as.matrix(again$chains)[1, ]
    expect_true(all(is.finite(first)), label = label)
  }
})
