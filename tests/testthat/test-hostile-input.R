# Hostile input to the R functions and the native entry points: every case
# ends in an answer or in an R error that names its cause, never in a hang,
# an overflow, a NaN or memory that was never written.

abakaliki_removals <- function() abakaliki$removal_day

test_that("searches that cannot succeed end in an error naming their cause", {
  x <- abakaliki_removals()
  enormous <- c(1e300, 1e-300)
  cases <- list(
    # A shape prior this steep puts the slice level where no shape reaches.
    list(function() sir_mcmc(x, 119, iterations = 300, burn_in = 50,
                             thin = 1, period = "gamma", engine = "ordered",
                             priors = list(infectious_shape = enormous)),
         "gammaMH_SIR: the slice update of infectiousShape"),
    list(function() sir_mcmc(x, 119, iterations = 300, burn_in = 50,
                             thin = 1, period = "weibull", engine = "ordered",
                             priors = list(infectious_shape = enormous)),
         "weibullMH_SIR: the slice update of infectiousShape"),
    list(function() seir_mcmc(x, 119, iterations = 300, burn_in = 50,
                              thin = 1, latent = latent_fixed(1),
                              period = "gamma", engine = "ordered",
                              priors = list(infectious_scale = enormous)),
         "gammaMH_fSEIR: the slice update of infectiousShape"),
    # Every infection at time 0: the first case's period is 0, and at a
    # shape below 1 the shape's log density, hence the slice level, is
    # infinite.
    list(function() run_nonmarkov("weibull",
                                  native_args("weibull", c(0, 1, 2), 5L,
                                              rep(0, 3), shape = 0.5), 10),
         "weibullMH_SIR: the slice update .*level inf")
  )
  for (case in cases) {
    err <- expect_error(case[[1]](), case[[2]])
    # The message names the interval searched and the level.
    expect_match(conditionMessage(err),
                 "found no point of \\[[-0-9.e+]+, [-0-9.e+]+\\] above the slice level")
  }
})

test_that("run lengths beyond the native counter or the memory are refused", {
  x <- abakaliki_removals()
  cases <- list(
    list(list(iterations = 1e10), "`iterations` \\(10,000,000,000\\) exceeds the longest run"),
    list(list(iterations = 3e9, burn_in = 0, thin = 1), "`iterations` \\(3,000,000,000\\)"),
    list(list(iterations = .Machine$integer.max, burn_in = 0, thin = 1),
         "keeps 2,147,483,647 draws, whose chains would need about 172 GB")
  )
  for (case in cases) {
    expect_error(do.call(sir_mcmc, c(list(x, 119), case[[1]])), case[[2]])
  }
  # The limit is an option.
  old <- options(contagium.max_chain_memory = 1e4)
  on.exit(options(old))
  expect_error(sir_mcmc(x, 119, iterations = 200, burn_in = 0, thin = 1),
               "keeps 200 draws, whose chains would need about 0.000016 GB")
})

# The exact conditional of beta given the infection times: with the times
# held fixed every draw is Gamma(a + n - 1, b + P), P the integral of S * I,
# computed here in doubles from the times.
sir_pressure <- function(infection, removal, susceptibles) {
  times <- c(infection, removal)
  codes <- c(rep(2L, length(infection)), rep(1L, length(removal)))
  o <- order(times)
  times <- times[o]
  codes <- codes[o]
  S <- as.double(susceptibles + sum(removal == 0))
  I <- 0
  P <- 0
  for (j in seq_along(times)) {
    if (j > 1) P <- P + S * I * (times[j] - times[j - 1])
    if (codes[j] == 2L) { S <- S - 1; I <- I + 1 } else I <- I - 1
  }
  P
}

test_that("beta at a population of 2e9 follows its exact conditional", {
  removal <- c(0, 1, 2.5, 3, 4.5)
  infection <- c(-1, -0.5, 0.5, 2, 2.8)
  n <- length(removal)
  prior <- c(2, 3)
  for (susceptibles in c(50, 2e9)) {
    fit <- sir_mcmc(removal, susceptibles, iterations = 400, burn_in = 0,
                    thin = 1, chains = 1, engine = "ordered",
                    update_infection_times = FALSE,
                    init = list(infection_times = infection),
                    priors = list(infection_rate = prior), seed = 11)
    P <- sir_pressure(infection, removal, susceptibles)
    beta <- as.matrix(fit$chains)[, "beta"]
    # The draws are the gamma variates themselves: beta and gamma are drawn
    # alternately from R's generator, beta first.
    set.seed(11)
    expected <- numeric(400)
    for (i in seq_len(400)) {
      expected[i] <- rgamma(1, prior[1] + n - 1, prior[2] + P)
      rgamma(1, 0.001 + n, 0.001 + sum(removal - infection))
    }
    expect_equal(beta, expected, tolerance = 1e-10)
  }
  # The pressure itself, as the SIR and SEIR likelihoods and the mixture
  # likelihood see it: the log-likelihood at beta falls by beta * P.
  s <- 2e9
  P <- sir_pressure(infection, removal, s)
  d <- sir_loglik(infection, removal, s, 2e-9, 0.5) -
    sir_loglik(infection, removal, s, 1e-9, 0.5)
  expect_equal(d, (n - 1) * log(2) - 1e-9 * P, tolerance = 1e-9)
  d_mix <- sir_loglik_mixture(infection, removal, s, 2e-9, c(0.5, 0.5),
                              weight = 0.3, mix = "removal") -
    sir_loglik_mixture(infection, removal, s, 1e-9, c(0.5, 0.5),
                       weight = 0.3, mix = "removal")
  expect_equal(d_mix, d, tolerance = 1e-9)
  # The SEIR samplers' statistic: the pressure of the same history with
  # latent periods of length 0.
  K <- 3L * n
  seir <- .Call("expLkhoodMH_SEIR_checked", c(1e-9, 1, 0.5), infection,
                infection, removal, as.integer(s), n, n, 0, 0, 0, 0,
                double(K), integer(K), integer(K + 1), integer(K + 1),
                integer(K + 1), PACKAGE = "contagium")
  expect_equal(seir[[8]], P, tolerance = 1e-12)
  # SEIR with latent periods of length 0 is the SIR history.
  d_seir <- seir_loglik(infection, infection, removal, s, 2e-9, 1, 0.5) -
    seir_loglik(infection, infection, removal, s, 1e-9, 1, 0.5)
  expect_equal(d_seir, d, tolerance = 1e-9)
})

test_that("impossible histories have likelihood 0 and extreme shapes a value", {
  inf <- c(-1, 1, 2)
  rem <- c(0, 3, 4)
  cases <- list(
    # Three infections, two individuals: the third finds no susceptible.
    list(sir_loglik(inf, rem, susceptibles = 0, 0.1, 0.5), -Inf),
    list(sir_loglik(inf, rem, 0, 0.1, 0.5, "gamma", shape = 2), -Inf),
    list(sir_loglik(inf, rem, 0, 0.1, 0.5, "weibull", shape = 2), -Inf),
    list(sir_loglik_mixture(inf, rem, 0, 0.1, c(0.2, 1), 0.5, "removal"),
         -Inf),
    list(sir_loglik_mixture(inf, rem, 0, c(0.1, 0.2), 0.5, 0.5,
                            "infection"), -Inf),
    # A latency end before its infection.
    list(seir_loglik(c(1, 2, 3), c(-1, 1, 2), c(0, 3, 4), 10, 0.1, 1, 0.5),
         -Inf),
    # A removal before the end of latency.
    list(seir_loglik(c(-2, 0, 1), c(-1, 3.5, 2), c(0, 3, 4), 10, 0.1, 1,
                     0.5), -Inf)
  )
  for (case in cases) expect_identical(case[[1]], case[[2]])

  # Weibull shapes at which R's scale theta^(-1/a) under- or overflows:
  # the density is still defined, log a + log theta + (a - 1) log d -
  # theta d^a per period.
  inf <- c(-1, 0.5, 2)
  rem <- c(0, 3, 4.5)
  closed <- function(a, theta) {
    d <- rem - inf
    sir_loglik(inf, rem, 10, 0.1, 1) - sum(stats::dexp(d, 1, log = TRUE)) +
      sum(log(a) + log(theta) + (a - 1) * log(d) - theta * d^a)
  }
  for (a in c(1e-300, 1e300)) {
    value <- sir_loglik(inf, rem, 10, 0.1, 0.5, "weibull", shape = a)
    expect_false(is.nan(value))
    expect_equal(value, closed(a, 0.5))
  }
})

test_that("chain slots that no kept iteration reaches are NA", {
  inputs <- exp_sir_inputs()
  chains <- c("logLikelihood", "infRateSIR", "remRateSIR")
  cases <- list(
    list(iterations = 0L, burnIn = 1L, thin = 1L, sampleSize = 3L,
         written = integer(0)),
    list(iterations = 5L, burnIn = 9L, thin = 1L, sampleSize = 2L,
         written = integer(0)),
    # burnIn 0: iterations 1 .. 4 go to slots 1 .. 4, slot 0 never.
    list(iterations = 4L, burnIn = 0L, thin = 1L, sampleSize = 5L,
         written = 2:5),
    # Three kept iterations (1, 3, 5) and six slots.
    list(iterations = 5L, burnIn = 1L, thin = 2L, sampleSize = 6L,
         written = 1:3),
    list(iterations = 3L, burnIn = 1L, thin = 5L, sampleSize = 2L,
         written = 1L)
  )
  for (case in cases) {
    set.seed(1)
    out <- call_exp_sir(inputs, case$iterations, case$burnIn, case$thin,
                        case$sampleSize)
    for (name in chains) {
      expect_length(out[[name]], case$sampleSize)
      expect_identical(which(!is.na(out[[name]])), case$written)
    }
  }
})

test_that("native entry checks refuse bad priors, starts and removals", {
  inputs <- exp_sir_inputs()
  set_in <- function(part, key, value) {
    function(a) { a[[part]][[key]] <- value; a }
  }
  cases <- list(
    list(set_in("priors", "infectionRate", c(NaN, 1)),
         "priors\\$infectionRate must hold finite non-negative"),
    list(set_in("priors", "removalRate", c(1, -1)),
         "priors\\$removalRate must hold finite non-negative .* -1"),
    list(set_in("priors", "theta", Inf), "priors\\$theta must hold finite"),
    list(set_in("initialValues", "infectionRate", NaN),
         "initialValues\\$infectionRate must be positive and finite"),
    list(set_in("initialValues", "removalRate", -0.5),
         "initialValues\\$removalRate must be positive and finite, got -0.5"),
    list(set_in("initialValues", "infectionRate", Inf),
         "initialValues\\$infectionRate must be positive and finite"),
    list(set_in("initialValues", "infectionTimes", c(-1, NA, 1.5, 2.8)),
         "initialValues\\$infectionTimes must hold finite times.*individual 1"),
    list(set_in("settings", "infectedBeforeDay", c(0, 2, NaN, 5)),
         "settings\\$infectedBeforeDay must not be NA")
  )
  for (case in cases) {
    expect_error(call_exp_sir(case[[1]](inputs), 10L),
                 paste0("expMH_SIR: ", case[[2]]))
  }
  removal_cases <- list(
    list(c(0, 3, 2, 5), "'removalTimes' must be in ascending order"),
    list(c(0, 2, Inf, 5), "'removalTimes' must be finite, got inf"),
    list(c(0, NA, 3, 5), "'removalTimes' must be finite")
  )
  for (case in removal_cases) {
    bad <- inputs
    bad$removalTimes <- case[[1]]
    expect_error(call_exp_sir(bad, 10L), case[[2]])
  }
  huge <- inputs
  huge$initialSusceptibles <- .Machine$integer.max
  expect_error(call_exp_sir(huge, 10L),
               "'initialSusceptibles' must lie in \\[0, 2147483643\\]")
})

# Arguments of each pointer routine, by kind: p parameters, i times, r
# removals, s susceptibles, n and m the counts, o outputs, T C N scratch.
pointer_layouts <- list(
  consistent_SIR = c("irsnmTCNN", 0), consistent_SEIR = c("iirsnmTCNNN", 0),
  expLkhood_SIR = c("pirsnmoTCNN", 2),
  infRateMixLkhood_SIR = c("pirsnmoTCNN", 4),
  remRateMixLkhood_SIR = c("pirsnmoTCNN", 4),
  expLkhood_SEIR = c("piirsnmoTCNNN", 3),
  expLkhoodMH_SEIR = c("piirsnmooooTCNNN", 3),
  expLkhoodMH_fSEIR = c("piirsnmoooTCNNN", 3),
  expLkhoodMH_vSEIR = c("piirsnmoooTCNNN", 3),
  gammaLkhood_SIR = c("pirsnmoTCNN", 3),
  weibullLkhood_SIR = c("pirsnmoTCNN", 3),
  gammaLikelihood_SIR = c("pirsnmoooTCNN", 3),
  weibullLikelihood_SIR = c("pirsnmoooTCNN", 3),
  gammaLikelihood_fSEIR = c("piirsnmoooTCNNN", 4),
  weibullLikelihood_fSEIR = c("piirsnmoooTCNNN", 4)
)

pointer_arguments <- function(layout, parameters, n = 3L) {
  roles <- strsplit(layout, "")[[1]]
  seir <- sum(roles == "i") == 2
  K <- if (seir) 3L * n else 2L * n
  times <- list(c(-2, -0.5, 1), c(-1, 0.5, 2))
  k <- 0
  lapply(roles, function(role) {
    switch(role,
      p = c(0.3, 0.2, 0.4, 0.6)[seq_len(parameters)] + 0,
      i = { k <<- k + 1; times[[k]] },
      r = c(0, 1.5, 3),
      s = 5L, n = n, m = n, o = 0,
      T = double(K), C = integer(K), N = integer(K + 1))
  })
}

test_that("checked twins of the pointer routines agree with .C and check", {
  for (name in names(pointer_layouts)) {
    layout <- pointer_layouts[[name]][1]
    parameters <- as.integer(pointer_layouts[[name]][2])
    args <- pointer_arguments(layout, parameters)
    direct <- do.call(.C, c(list(name), args, PACKAGE = "contagium"))
    twin <- do.call(.Call, c(list(paste0(name, "_checked")), args,
                             PACKAGE = "contagium"))
    expect_identical(twin, unname(direct), info = name)
    # A count above the lengths passed (the .C routine would read and
    # write past them) and unequal counts are refused before the call.
    roles <- strsplit(layout, "")[[1]]
    longer <- args
    longer[roles %in% c("n", "m")] <- list(4L)
    expect_error(do.call(.Call, c(list(paste0(name, "_checked")), longer,
                                  PACKAGE = "contagium")),
                 paste0(name, ": argument [0-9]+ \\(.*\\) must have at ",
                        "least [0-9]+ elements"), info = name)
    unequal <- args
    unequal[roles == "m"] <- list(2L)
    expect_error(do.call(.Call, c(list(paste0(name, "_checked")), unequal,
                                  PACKAGE = "contagium")),
                 "n \\(3\\) and nR \\(2\\) must be equal", info = name)
    short <- args
    short[[which(roles == "N")[1]]] <- integer(2)
    expect_error(do.call(.Call, c(list(paste0(name, "_checked")), short,
                                  PACKAGE = "contagium")),
                 "\\(counts\\) must have at least", info = name)
  }
  # The input vectors are not modified, as with .C.
  args <- pointer_arguments(pointer_layouts$expLkhood_SIR[1], 2L)
  out <- do.call(.Call, c(list("expLkhood_SIR_checked"), args,
                          PACKAGE = "contagium"))
  expect_identical(args[[7]], 0)
  expect_true(is.finite(out[[7]]))
})

test_that("messages name the argument at fault", {
  x <- abakaliki_removals()
  weird <- structure(list(family = "weird", mean = 1),
                     class = "contagium_latent")
  negative <- structure(list(family = "fixed", mean = -1),
                        class = "contagium_latent")
  cases <- list(
    list(function() simulate_seir(period = "foo"),
         "`period` must be one of"),
    list(function() simulate_sir(period = "foo"), "`period` must be one of"),
    list(function() {
           set.seed(1)
           simulate_sir(50, 0.02, "weibull", rate = 0.5, shape = 1e-3)
         },
         "`shape` \\(0.001\\) with `rate` 0.5 drew an infectious period too long"),
    list(function() simulate_sir(50, 0.02, "weibull", rate = 0.5,
                                 shape = 1e-4),
         "`shape` \\(1e-04\\) with `rate` 0.5 gives Weibull periods of scale Inf"),
    list(function() seir_mcmc(x, 119, latent = weird),
         "`latent` has family \"weird\""),
    list(function() simulate_seir(50, 0.02, latent = weird, rate = 0.5),
         "`latent` has family \"weird\""),
    list(function() simulate_seir(50, 0.02, latent = negative, rate = 0.5),
         "`latent` has length -1; it must be a single positive number"),
    # Two cases removed at the first removal time: moves of the last case
    # can take case 3's infection below the earliest bound of case 2.
    list(function() {
           set.seed(1)
           seir_mcmc(c(0, 0, 1), 10, iterations = 100, burn_in = 1,
                     thin = 1, latent = latent_fixed(1), engine = "ordered",
                     chains = 1)
         },
         paste0("latency time of individual 1, removed at time 0, is ",
                "empty.*infection time of individual 2.*earliest_infection"))
  )
  for (case in cases) expect_error(case[[1]](), case[[2]])

  # Populations beyond R's integers, less the cases, are refused by name.
  big <- .Machine$integer.max
  population <- list(
    function() sir_mcmc(x, big, iterations = 20, burn_in = 1, thin = 1,
                        engine = "ordered"),
    function() seir_mcmc(x, big, iterations = 20, burn_in = 1, thin = 1,
                         latent = latent_fixed(1), engine = "ordered"),
    function() sir_loglik(c(-1, 0.5), c(0, 1), big, 0.1, 0.5),
    function() seir_loglik(c(-1, 0.5), c(-0.5, 0.8), c(0, 1), big, 0.1, 1,
                           0.5),
    function() sir_loglik_mixture(c(-1, 0.5), c(0, 1), big, 0.1,
                                  c(0.2, 1), 0.5, "removal")
  )
  for (call in population) {
    expect_error(call(), "`susceptibles` \\(2147483647\\) must be at most")
  }

  # A population of 1e9 is an answer, not a complaint about the bounds.
  fit <- sir_mcmc(x, 1e9, iterations = 60, burn_in = 10, thin = 1,
                  engine = "ordered", chains = 1, seed = 2)
  expect_true(all(is.finite(as.matrix(fit$chains))))
  # A fit with one draw summarises without an effective size.
  one <- sir_mcmc(x, 119, iterations = 11, burn_in = 10, thin = 1,
                  chains = 1, seed = 2)
  s <- summary(one)
  expect_identical(attr(s, "draws"), 1L)
  expect_true(all(is.na(s[, c("ess_bulk", "ess_tail")])))
})

test_that("likelihood terms that overflow give -Inf, never NaN", {
  # beta S I overflows: its logarithm is finite, the pressure infinite.
  # The second history's second infection finds no infective, so beta S
  # alone multiplies a count of 0.
  feasible <- list(c(-1, 0.5), c(0, 5))
  stranded <- list(c(-1, 3), c(0, 5))
  cases <- list(
    list(function(h) sir_loglik(h[[1]], h[[2]], 10, beta = 1e308,
                                gamma = 0.3)),
    list(function(h) sir_loglik(h[[1]], h[[2]], 10, 1e308, 0.3, "gamma",
                                shape = 2)),
    list(function(h) sir_loglik(h[[1]], h[[2]], 10, 1e308, 0.3, "weibull",
                                shape = 2)),
    list(function(h) seir_loglik(h[[1]], h[[1]] + 0.5, h[[2]], 10, 1e308, 1,
                                 0.3)),
    list(function(h) sir_loglik_mixture(h[[1]], h[[2]], 10, 1e308,
                                        c(0.2, 1), 0.5, "removal")),
    list(function(h) sir_loglik_mixture(h[[1]], h[[2]], 10, c(1e308, 1e308),
                                        0.5, 0.5, "infection")),
    list(function(h) sir_loglik(h[[1]], h[[2]], 10, 1e308, 0.3,
                                labelled = TRUE)),
    # The pointer routines as other packages call them, unchecked.
    list(function(h) .C("expLkhood_SIR", c(1e308, 0.3), h[[1]], h[[2]], 10L,
                        2L, 2L, ll = 0, double(4), integer(4), integer(5),
                        integer(5), PACKAGE = "contagium")$ll),
    list(function(h) .C("gammaLkhood_SIR", c(1e308, 0.3, 2), h[[1]], h[[2]],
                        10L, 2L, 2L, ll = 0, double(4), integer(4),
                        integer(5), integer(5), PACKAGE = "contagium")$ll),
    list(function(h) .C("expLkhood_SEIR", c(1e308, 1, 0.3), h[[1]],
                        h[[1]] + 0.5, h[[2]], 10L, 2L, 2L, ll = 0,
                        double(6), integer(6), integer(7), integer(7),
                        integer(7), PACKAGE = "contagium")$ll),
    list(function(h) .Call("repeat_sir_likelihood", 0L, c(1e308, 0.3), h[[1]],
                           h[[2]], 10L, 1L, PACKAGE = "contagium"))
  )
  for (k in seq_along(cases)) {
    for (h in list(feasible, stranded)) {
      value <- cases[[k]][[1]](h)
      expect_false(is.nan(value), label = paste("case", k))
      # Only the stranded history of the infection-rate mixture keeps a
      # finite value: that form has no term for the stranded infection.
      if (k != 6) expect_identical(value, -Inf, label = paste("case", k))
    }
  }
})

test_that("every native entry point refuses what would give NaN", {
  args <- function(routine, ...) c(list(routine), list(...),
                                   PACKAGE = "contagium")
  sir4 <- native_args("gamma", c(0, 1, 2, 3), 0L, c(-1, -0.5, 0.5, 1.5))
  weibull4 <- native_args("weibull", c(0, 1, 2, 3), 0L,
                          c(-1, -0.5, 0.5, 1.5))
  theta <- function(value) { p <- seir_priors; p$theta <- value; p }
  sir_theta <- exp_sir_inputs()
  sir_theta$priors$theta <- -1
  no_one <- "'initialSusceptibles' \\(0\\) must be at least"
  cases <- list(
    # No susceptible for the infections the removal times imply.
    list("expMH_SIR", function() call_exp_sir(exp_sir_inputs(
      susceptibles = 0L), 10L), no_one),
    list("gammaMH_SIR", function() run_nonmarkov("gamma", sir4, 10), no_one),
    list("weibullMH_SIR", function() run_nonmarkov("weibull", weibull4, 10),
         no_one),
    list("gammaMH_SIRars", function() run_nonmarkov("gamma", sir4, 10,
                                                    shape_sampler = "arms"),
         no_one),
    list("weibullMH_SIRars", function() run_nonmarkov(
      "weibull", weibull4, 10, shape_sampler = "arms"), no_one),
    list("expMH_SEIR", function() run_native("expMH_SEIR", 10,
                                             susceptibles = 0L), no_one),
    list("expMH_fSEIR", function() run_native("expMH_fSEIR", 10,
                                              susceptibles = 0L), no_one),
    list("expMH_vSEIR", function() run_native("expMH_vSEIR", 10,
                                              susceptibles = 0L), no_one),
    list("gammaMH_fSEIR", function() run_native("gammaMH_fSEIR", 10,
                                                susceptibles = 0L), no_one),
    list("weibullMH_fSEIR", function() run_native("weibullMH_fSEIR", 10,
                                                  susceptibles = 0L), no_one),
    # A negative theta can turn the rate of the first case's draw negative.
    list("expMH_SIR", function() call_exp_sir(sir_theta, 10L),
         "priors\\$theta must be non-negative, got -1"),
    list("expMH_SEIR", function() run_native("expMH_SEIR", 10,
                                             priors = theta(c(0, -1))),
         "priors\\$theta must hold non-negative numbers, got 0 and -1"),
    list("expMH_vSEIR", function() run_native("expMH_vSEIR", 10,
                                              priors = theta(c(-1, 0))),
         "priors\\$theta must hold non-negative numbers"),
    list("expMH_fSEIR", function() run_native("expMH_fSEIR", 10,
                                              priors = theta(c(-1, 0))),
         "priors\\$theta\\[1\\] must be non-negative, got -1"),
    # Populations beyond what double counts keep exact; other arguments
    # are not reached.
    list("labelledSIRChain", function() do.call(.Call, args(
      "labelledSIRChain", c(0, 1, 2), 1e308, NULL, NULL, NULL)),
      "'population' must be a whole number from the case count \\(3\\) to 2\\^53 .*got 1e\\+308"),
    list("labelledSEIRChain", function() do.call(.Call, args(
      "labelledSEIRChain", c(0, 1, 2), 2^53 + 2, NULL, NULL, NULL)),
      "'population' must be a whole number .*got 9.0072e\\+15"),
    list("groupedSIRChain", function() do.call(.Call, args(
      "groupedSIRChain", c(0, 1, 2), 4, list(period = 0L, groups = list(
        list(case = c(0L, 0L, 2L), neverInfected = 1))), NULL, NULL)),
      "'case' of layer 1 must hold groups 0 to 0"),
    list("groupedSIRChain", function() do.call(.Call, args(
      "groupedSIRChain", c(0, 1, 2), 5, list(period = 0L, groups = list(
        list(case = c(0L, 0L, 1L), neverInfected = c(1, 0)))), NULL, NULL)),
      "layer 1 holds 4 individuals, not the population 5"),
    list("groupedLoglikSIR", function() do.call(.Call, args(
      "groupedLoglikSIR", c(-1, 0, 1), c(0, 1, 2), 4,
      list(list(case = c(0L, 0L, 1L), neverInfected = c(1, NaN))), 0L,
      c(1, 1, 1, 1))),
      "'neverInfected' must hold counts of at least 0"),
    list("groupedSEIRChain", function() do.call(.Call, args(
      "groupedSEIRChain", c(0, 1, 2), 4, list(latent = 2L), NULL, NULL)),
      "'latent' must be 0, 1 or 3"),
    list("groupedLoglikSEIR", function() do.call(.Call, args(
      "groupedLoglikSEIR", c(-2, -1, 0), c(-1, 0, 1), c(0, 1, 2), 4,
      list(list(case = c(0L, 0L, 1L), neverInfected = c(1, 0))), 0L,
      c(0, -1, 1, 1), c(1, 1, 1, 1))),
      "'latent' rate, shape and length must be positive and finite, got -1"),
    list("groupedLoglikSIR", function() do.call(.Call, args(
      "groupedLoglikSIR", c(-1, 0, 1), c(0, 1, 2), 4,
      list(list(case = c(0L, 0L, 1L), neverInfected = c(1, 0))), 0L,
      c(1, -1, 1, 1))),
      "'parameters' must be positive and finite, got -1 in element 2"),
    list("labelledChunk", function() do.call(.Call, args(
      "labelledChunk", NULL, c(1, NaN), c(10, 1, 1), FALSE)),
      "'chain' must be a labelled chain"),
    list("labelledOngoingSIRChain", function() do.call(.Call, args(
      "labelledOngoingSIRChain", c(0, 1, 2), 1e308, NULL, NULL, NULL)),
      "'population' must be a whole number"),
    # An end of observation before a removal, unremoved cases at NaN.
    list("labelledOngoingSIRChain", function() do.call(.Call, args(
      "labelledOngoingSIRChain", c(0, 1, 2), 10,
      list(period = 0L, priors = c(1, 1, 1, 1, 1, 1), observedUntil = 1.5),
      list(infectionTimes = c(-1, 0.5, 1.5), unremovedTimes = numeric(),
           beta = 0.1, rate = 1, shape = 1),
      list(updateTimes = TRUE, jumpFraction = 0.5, resume = 0))),
      "every removal must come at or before the end of observation"),
    list("labelledOngoingSIRChain", function() do.call(.Call, args(
      "labelledOngoingSIRChain", c(0, 1, 2), 10,
      list(period = 0L, priors = c(1, 1, 1, 1, 1, 1), observedUntil = 3),
      list(infectionTimes = c(-1, 0.5, 1.5), unremovedTimes = NaN,
           beta = 0.1, rate = 1, shape = 1),
      list(updateTimes = TRUE, jumpFraction = 0.5, resume = 0))),
      "'unremovedTimes' must hold finite values"),
    list("labelledOngoingUnremoved", function() do.call(.Call, args(
      "labelledOngoingUnremoved", NULL)), "'chain' must be a labelled chain"),
    list("labelledOngoingLoglikSIR", function() do.call(.Call, args(
      "labelledOngoingLoglikSIR", c(-1, 1), c(0, 2), 1.5, 3, 10, 0L,
      c(NaN, 1, 1))), "'parameters' must hold finite values"),
    list("labelledOngoingLoglikSIR", function() do.call(.Call, args(
      "labelledOngoingLoglikSIR", c(-1, 1), c(0, 2), c(1.5, 2.5), 3, 3, 0L,
      c(0.1, 1, 1))), "'unremoved' holds more cases than the population"),
    list("labelledChainState", function() do.call(.Call, args(
      "labelledChainState", NULL)), "'chain' must be a labelled chain"),
    list("labelledInfectorMovesCheck", function() do.call(.Call, args(
      "labelledInfectorMovesCheck", c(-1, 0.5), c(0, 1), 1e308, 1L, 1L, 1)),
      "'population' must be a whole number"),
    list("labelledLoglikSIR", function() do.call(.Call, args(
      "labelledLoglikSIR", c(-1, 1), c(0, 2), 1e308, 0L, c(0.1, 1, 1))),
      "'population' must be a whole number"),
    list("labelledLoglikSIR", function() do.call(.Call, args(
      "labelledLoglikSIR", c(-1, 1), c(0, 2), 10, 0L, c(-0.1, 1, 1))),
      "'parameters' must be positive and finite, got -0.1 in element 1"),
    list("labelledLoglikSEIR", function() do.call(.Call, args(
      "labelledLoglikSEIR", c(-2, 0), c(-1, 0.5), c(0, 2), 1e308,
      c(3, 0, 0, 1), c(0, 1, 1), 0.1)), "'population' must be a whole number"),
    list("labelledLoglikSEIR", function() do.call(.Call, args(
      "labelledLoglikSEIR", c(-2, 0), c(-1, 0.5), c(0, 2), 10,
      c(0, -1, 0, 0), c(0, 1, 1), 0.1)),
      "'latent' rate and shape must be positive and finite, got -1"),
    list("labelledMovesCheck", function() do.call(.Call, args(
      "labelledMovesCheck", c(-1, 0.5), c(0, 1), 1e308, 1L, 1L, 1)),
      "'population' must be a whole number"),
    list("labelledMovesCheckSEIR", function() do.call(.Call, args(
      "labelledMovesCheckSEIR", c(-2, 0), c(-1, 0.5), c(0, 1), 1.5, 1L, 1L,
      1)), "'population' must be a whole number"),
    list("labelledSeirInfectorMovesCheck", function() do.call(.Call, args(
      "labelledSeirInfectorMovesCheck", c(-2, 0), c(-1, 0.5), c(0, 1), 1.5,
      1L, 1L, 1)), "'population' must be a whole number"),
    list("labelledSeirInfectorMovesCheck", function() do.call(.Call, args(
      "labelledSeirInfectorMovesCheck", c(-2, 0), c(-1, NaN), c(0, 1), 3,
      1L, 1L, 1)), "onsets"),
    # Truncated gamma draws without a distribution.
    list("gammaLeft", function() .Call("gammaLeft", 5L, -2, -1, -1,
                                       PACKAGE = "contagium"),
         "gammaLeft: the shape must be positive and finite, got -2"),
    list("gammaRight", function() .Call("gammaRight", 5L, NaN, NaN, NaN,
                                        PACKAGE = "contagium"),
         "gammaRight: the shape must be positive and finite, got nan"),
    list("gammaLeft", function() .Call("gammaLeft", 5L, 2, 0, 1,
                                       PACKAGE = "contagium"),
         "gammaLeft: the rate must be positive and finite, got 0"),
    list("gammaRight", function() .Call("gammaRight", 5L, 2, 1, Inf,
                                        PACKAGE = "contagium"),
         "gammaRight: the truncation point must be positive and finite"),
    list("trexponentialDraws", function() .Call("trexponentialDraws", 3L, 0,
                                                1, NaN, PACKAGE = "contagium"),
         "`rate` must be positive and finite, got nan"),
    list("trgammaDraws", function() .Call("trgammaDraws", 3L, 0, 1, -1, 1,
                                          PACKAGE = "contagium"),
         "`shape` must be positive and finite, got -1"),
    list("rateDensityDM", function() .Call(
      "rateDensityDM", FALSE, NaN, c(0, 1), c(5L, 4L, 4L), c(1L, 1L, 0L),
      c(1, 1), 1, PACKAGE = "contagium"),
      "`rate` must be finite and non-negative, got nan"),
    list("arms_seed_set", function() .Call("arms_seed_set", NaN,
                                           PACKAGE = "contagium"),
         "seed must be a single integer"),
    list("pointer_call_checked", function() .Call(
      "pointer_call_checked", "expLkhood_SIR",
      replace(pointer_arguments("pirsnmoTCNN", 2L), 1, list(c(-1, 0.5))),
      PACKAGE = "contagium"),
      "expLkhood_SIR: parameter 1 must be positive and finite, got -1")
  )
  for (case in cases) {
    expect_error(case[[2]](), case[[3]], label = case[[1]])
  }
  # The checked twins of the likelihoods: each parameter NaN or 0, and a
  # mixture weight outside [0, 1].
  for (name in names(pointer_layouts)) {
    parameters <- as.integer(pointer_layouts[[name]][2])
    if (parameters == 0L) next
    twin <- paste0(name, "_checked")
    mixture <- grepl("MixLkhood", name)
    for (j in seq_len(parameters)) {
      for (bad in c(NaN, if (mixture && j == 1) 1.5 else 0)) {
        a <- pointer_arguments(pointer_layouts[[name]][1], parameters)
        a[[1]][j] <- bad
        expect_error(do.call(.Call, c(list(twin), a, PACKAGE = "contagium")),
                     if (mixture && j == 1) "mixture weight, parameter 1, must lie in \\[0, 1\\]" else
                       paste0("parameter ", j, " must be positive and finite"),
                     info = paste(name, j, bad))
      }
    }
  }
  # Every registered routine has its row above, is a pointer routine or
  # twin (overflow gives -Inf, checked in the test before), answers TRUE
  # or FALSE, takes no argument (the interrupt check between the pieces of
  # a labelled run), or is a hook of the package's own tests (the Catch
  # runner, ARMS on the tests' fixed densities).
  answered <- c(vapply(cases, `[[`, "", 1), names(pointer_layouts),
                paste0(names(pointer_layouts), "_checked"),
                "repeat_sir_likelihood", "feasible_SIR", "feasible_SEIR",
                "run_testthat_tests", "arms_test_run", "arms_test_simple",
                "arms_test_fault", "labelledInterrupt")
  registered <- getDLLRegisteredRoutines("contagium")
  routines <- c(names(registered$.Call), names(registered$.C))
  expect_setequal(setdiff(routines, answered), character(0))
})

test_that("errors name the argument the user gave, its value and the fix", {
  x <- abakaliki_removals()
  huge <- .Machine$integer.max
  fit <- sir_mcmc(x, 119, iterations = 60, burn_in = 10, thin = 1,
                  chains = 1, seed = 2)
  cases <- list(
    # Starting histories that doubles cannot separate.
    list(function() seir_mcmc(x, 119, engine = "ordered",
                              min_latent_period = 1e308),
         "`min_latent_period` \\(1e\\+308\\) is too long next to the removal times \\(span 76\\)"),
    list(function() seir_mcmc(x * 1e-300, 119, latent = latent_fixed(1),
                              period = "gamma", engine = "ordered"),
         "`latent` \\(1\\) is too long next to the removal times \\(span 7.6e-299\\)"),
    # Removal times whose pressure overflows, in both engines.
    list(function() sir_mcmc(x * 1e306, 119),
         "`removals` span 7.6e\\+307 time units .* would overflow a double"),
    list(function() sir_mcmc(x * 1e306, 119, engine = "ordered"),
         "`removals` span 7.6e\\+307"),
    list(function() sir_mcmc(c(x, 1e308), 119),
         "`removals` span 1e\\+308 time units \\(from 0 to 1e\\+308\\)"),
    list(function() seir_mcmc(x * 1e306, 119), "`removals` span 7.6e\\+307"),
    list(function() seir_mcmc(c(x, 1e308), 119, engine = "ordered"),
         "`removals` span 1e\\+308"),
    list(function() sir_mcmc(x, 1e308),
         "`susceptibles` must be a single whole number of at most 2147483647 in size, not 1e\\+308"),
    list(function() seir_mcmc(x, 1e308), "`susceptibles` .* not 1e\\+308"),
    # Memory bounds, checked before anything runs.
    list(function() sir_mcmc(x, 119, chains = huge),
         "`chains` \\(2,147,483,647\\) of 10,000 kept draws each would need about"),
    list(function() seir_mcmc(x, 119, chains = huge, engine = "ordered"),
         "`chains` \\(2,147,483,647\\)"),
    list(function() sir_mcmc(x, 119, chains = 4, keep_times = TRUE,
                             iterations = 1e7, burn_in = 0, thin = 1),
         "`keep_times` = TRUE keeps 30 times for each of the 10,000,000 draws of 4 chains, about 12.8 GB"),
    list(function() seir_mcmc(x, 119, chains = 4, keep_times = TRUE,
                              iterations = 1e7, burn_in = 0, thin = 1),
         "`keep_times` = TRUE keeps 60 times"),
    list(function() update(fit, iterations = huge),
         "`iterations` \\(2,147,483,647\\) added to the fit's 60 make 2,147,483,707, beyond the longest run"),
    list(function() update(fit, iterations = 2e9),
         "`iterations` keep 2,000,000,050 draws in each chain, whose chains alone would need about 160 GB"),
    list(function() simulate(fit, nsim = huge),
         "`nsim` \\(2,147,483,647\\) asks for simulated epidemics of about"),
    list(function() rgamma_truncated(huge, 2, 1, 1, side = "above"),
         "`n` \\(2,147,483,647\\) asks for draws of about 17.2 GB"),
    # Draws above the truncation point beyond the largest double.
    list(function() rgamma_truncated(3, 2, 1e-320, 1, side = "above"),
         "`rate` \\([0-9.e+-]+\\) with `shape` 2 puts the draws above `at` beyond the largest double"),
    # A prior on the first infection that puts it beyond the pressure.
    list(function() sir_mcmc(x, 119, period = "gamma", engine = "ordered",
                             iterations = 1000, chains = 2, seed = 1,
                             priors = list(theta = c(1e308, 1e-308))),
         "gammaMH_SIR: iteration 1 drew the first infection time -inf.*priors\\$theta \\(1e\\+308, 1e-308\\)")
  )
  for (case in cases) expect_error(case[[1]](), case[[2]])
})

test_that("overflowing rates give answers where the answer is clear", {
  # beta S I overflows once the first case is infectious: every other
  # susceptible is infected at that moment.
  set.seed(1)
  epi <- simulate_seir(100, beta = 1e308, latent = latent_fixed(1),
                       rate = 0.5)
  expect_length(epi$removal_times, 101)
  expect_identical(unique(epi$infection_times[epi$infection_times > 0]), 1)
  # A truncation point far below the bulk of a gamma distribution (rate
  # times point underflows to 0): the draws are the untruncated ones.
  set.seed(3)
  far <- rgamma_truncated(5, 2, 1e-300, 1e-300, side = "above")
  set.seed(3)
  expect_identical(far, stats::rgamma(5, 2, 1) / 1e-300)
  # A shape beyond the mixtures' tables with a rate far above it: every
  # draw is the truncation point itself to double precision (inversion
  # gave Inf here).
  set.seed(5)
  steep <- rgamma_truncated(100, 2e5, 1e300, 1, side = "above")
  expect_identical(steep, rep(1, 100))
  # Rate times point 1e-310, far below the bulk but not 0: the draws,
  # rescaled by the rate, follow the untruncated gamma of shape 3.
  set.seed(4)
  draws <- rgamma_truncated(4000, 3, 1e-300, 1e-10, side = "above")
  expect_true(all(draws >= 1e-10 & is.finite(draws)))
  expect_lt(abs(mean(draws * 1e-300) - 3) / sqrt(3 / 4000), 4)
  expect_gt(stats::ks.test(draws * 1e-300, "pgamma", 3)$p.value, 1e-3)
})
