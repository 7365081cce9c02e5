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
  expect_identical(s$draws, 1L)
  expect_true(all(is.na(s$statistics[, c("ess_bulk", "ess_tail")])))
})
