# Cost per iteration of the ten ordered samplers, and of the two SIR
# samplers against one from-scratch evaluation of the likelihood of the
# same history, on Abakaliki and on simulated outbreaks of about 1,000 and
# 10,000 cases. Everything is timed in this one run. Run from the package
# root with the package installed:
#   R_LIBS=/path/to/lib Rscript bench/ordered_speed.R
library(contagium)

ns <- asNamespace("contagium")
original_run <- get("run_sampler", ns)
captured <- NULL
# The nine native arguments sir_mcmc()/seir_mcmc() would pass.
capture_run <- function(layout, removals, susceptibles, settings, priors,
                        init, iterations, burn_in, thin) {
  captured <<- list(as.integer(susceptibles), as.double(removals), settings,
                    priors, init)
  original_run(layout, removals, susceptibles, settings, priors, init,
               iterations, burn_in, thin)
}
unlockBinding("run_sampler", ns)
assign("run_sampler", capture_run, envir = ns)
native_args <- function(call, env = parent.frame()) {
  eval(call, env)
  captured
}

seconds <- function(expr) {
  gc()
  system.time(expr)[["elapsed"]]
}

# Seconds per iteration, from a run long enough to time.
per_iteration <- function(sampler, args, iterations) {
  set.seed(1)
  run <- function(k) {
    .Call(sampler, args[[1]], args[[2]], args[[3]], args[[4]], args[[5]],
          as.integer(k), 1L, as.integer(k), 2L, PACKAGE = "contagium")
  }
  run(min(iterations, 100))  # warm up
  seconds(run(iterations)) / iterations
}

# Seconds per from-scratch evaluation of the starting history.
per_evaluation <- function(family, args, repeats) {
  init <- args[[5]]
  parameters <- if (family == 0L) {
    c(init$infectionRate, init$removalRate)
  } else {
    c(init$infectionRate, init$infectiousScale, init$infectiousShape)
  }
  n <- length(args[[2]])
  evaluate <- function(k) {
    .Call(ns$C_repeat_sir_likelihood, family, as.double(parameters),
          as.double(init$infectionTimes[seq_len(n)]), args[[2]], args[[1]],
          as.integer(k))
  }
  evaluate(min(repeats, 100))
  seconds(evaluate(repeats)) / repeats
}

removals <- abakaliki$removal_day
abakaliki_calls <- list(
  expMH_SIR = quote(sir_mcmc(removals, 90, iterations = 2, burn_in = 0,
                             thin = 1)),
  gammaMH_SIR = quote(sir_mcmc(removals, 90, period = "gamma",
                               iterations = 2, burn_in = 0, thin = 1)),
  weibullMH_SIR = quote(sir_mcmc(removals, 90, period = "weibull",
                                 iterations = 2, burn_in = 0, thin = 1)),
  gammaMH_SIRars = quote(sir_mcmc(removals, 90, period = "gamma",
                                  shape_sampler = "arms", iterations = 2,
                                  burn_in = 0, thin = 1)),
  weibullMH_SIRars = quote(sir_mcmc(removals, 90, period = "weibull",
                                    shape_sampler = "arms", iterations = 2,
                                    burn_in = 0, thin = 1)),
  expMH_SEIR = quote(seir_mcmc(removals, 90, iterations = 2, burn_in = 0)),
  expMH_fSEIR = quote(seir_mcmc(removals, 90, latent = latent_fixed(2),
                                iterations = 2, burn_in = 0)),
  expMH_vSEIR = quote(seir_mcmc(removals, 90, latent = latent_exponential(3),
                                iterations = 2, burn_in = 0)),
  gammaMH_fSEIR = quote(seir_mcmc(removals, 90, latent = latent_fixed(2),
                                  period = "gamma", iterations = 2,
                                  burn_in = 0)),
  weibullMH_fSEIR = quote(seir_mcmc(removals, 90, latent = latent_fixed(2),
                                    period = "weibull", iterations = 2,
                                    burn_in = 0))
)
sir_family <- c(expMH_SIR = 0L, gammaMH_SIR = 1L, weibullMH_SIR = 2L,
                gammaMH_SIRars = 1L, weibullMH_SIRars = 2L)

cat("Abakaliki (30 cases), microseconds per iteration\n")
abakaliki_table <- do.call(rbind, lapply(names(abakaliki_calls), function(s) {
  args <- native_args(abakaliki_calls[[s]])
  it <- per_iteration(s, args, 40000)
  ev <- if (s %in% names(sir_family)) {
    per_evaluation(sir_family[[s]], args, 100000)
  } else NA
  data.frame(sampler = s, us_per_iteration = round(1e6 * it, 2),
             us_per_evaluation = round(1e6 * ev, 2),
             iteration_over_evaluation = round(it / ev, 2))
}))
print(abakaliki_table, row.names = FALSE)

# Outbreaks with R0 = 1.5 infect about 58% of the population.
outbreak <- function(cases, seed) {
  set.seed(seed)
  population <- round(cases / 0.58)
  simulate_sir(population, beta = 1.5 * 0.5 / population, rate = 0.5,
               min_cases = round(0.9 * cases))
}
sizes <- c(1000, 10000)
outbreaks <- lapply(sizes, outbreak, seed = 3)

cat("\nSimulated outbreaks: per iteration against one from-scratch",
    "evaluation of the same history\n")
large <- do.call(rbind, lapply(c("expMH_SIR", "gammaMH_SIR"), function(s) {
  period <- if (s == "expMH_SIR") "exponential" else "gamma"
  do.call(rbind, lapply(seq_along(sizes), function(k) {
    epi <- outbreaks[[k]]
    args <- native_args(quote(sir_mcmc(epi$removal_times, epi$susceptibles,
                                       period = period, iterations = 2,
                                       burn_in = 0, thin = 1)))
    iterations <- if (sizes[k] > 5000) 3000 else 20000
    it <- per_iteration(s, args, iterations)
    ev <- per_evaluation(sir_family[[s]], args, iterations)
    data.frame(sampler = s, cases = length(epi$removal_times),
               us_per_iteration = round(1e6 * it, 1),
               us_per_evaluation = round(1e6 * ev, 1),
               iteration_over_evaluation = round(it / ev, 3))
  }))
}))
print(large, row.names = FALSE)

cat("\nGrowth of the cost per iteration from the smaller to the larger",
    "outbreak\n")
for (s in unique(large$sampler)) {
  rows <- large[large$sampler == s, ]
  cat(sprintf("%-12s %d -> %d cases: %.2fx (cases %.2fx)\n", s, rows$cases[1],
              rows$cases[2], rows$us_per_iteration[2] /
                rows$us_per_iteration[1], rows$cases[2] / rows$cases[1]))
}
cat("\nTargets: iteration_over_evaluation <= 1.3 at both sizes;",
    "growth <= 11x.\n")
