# Cost per iteration of the ten ordered samplers, and of the two SIR
# samplers against one from-scratch evaluation of the likelihood of the
# same history, on Abakaliki and on simulated outbreaks of about 1,000 and
# 10,000 cases. Everything is timed in this one run. Run from the package
# root with the package installed:
#   R_LIBS=/path/to/lib Rscript bench/ordered_speed.R
# With CONTAGIUM_BASELINE_LIB naming a library that holds another build of
# contagium (an earlier commit, say), the same sampler runs are also timed
# there, in a child R process started by this run, and the ratio printed.
library(contagium)
options(width = 150)
baseline_lib <- Sys.getenv("CONTAGIUM_BASELINE_LIB")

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

# The same in the baseline library: one child process times every run.
baseline_per_iteration <- function(runs) {
  if (!nzchar(baseline_lib)) return(rep(NA_real_, length(runs)))
  input <- tempfile(fileext = ".rds")
  output <- tempfile(fileext = ".rds")
  saveRDS(list(runs = runs, per_iteration = per_iteration,
               seconds = seconds), input)
  code <- sprintf(paste0(
    "library(contagium); x <- readRDS('%s'); seconds <- x$seconds; ",
    "f <- x$per_iteration; environment(f) <- globalenv(); ",
    "saveRDS(vapply(x$runs, function(r) f(r$sampler, r$args, ",
    "r$baseline_iterations), 0), '%s')"), input, output)
  status <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(code)),
                    env = paste0("R_LIBS=", baseline_lib))
  if (status != 0) stop("the baseline run failed")
  readRDS(output)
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
  expMH_SIR = quote(sir_mcmc(removals, 90, engine = "ordered", chains = 1, iterations = 2, burn_in = 0,
                             thin = 1)),
  gammaMH_SIR = quote(sir_mcmc(removals, 90, engine = "ordered", chains = 1, period = "gamma",
                               iterations = 2, burn_in = 0, thin = 1)),
  weibullMH_SIR = quote(sir_mcmc(removals, 90, engine = "ordered", chains = 1, period = "weibull",
                                 iterations = 2, burn_in = 0, thin = 1)),
  gammaMH_SIRars = quote(sir_mcmc(removals, 90, engine = "ordered", chains = 1, period = "gamma",
                                  shape_sampler = "arms", iterations = 2,
                                  burn_in = 0, thin = 1)),
  weibullMH_SIRars = quote(sir_mcmc(removals, 90, engine = "ordered", chains = 1, period = "weibull",
                                    shape_sampler = "arms", iterations = 2,
                                    burn_in = 0, thin = 1)),
  expMH_SEIR = quote(seir_mcmc(removals, 90, engine = "ordered", chains = 1, iterations = 2, burn_in = 0)),
  expMH_fSEIR = quote(seir_mcmc(removals, 90, engine = "ordered", chains = 1, latent = latent_fixed(2),
                                iterations = 2, burn_in = 0)),
  expMH_vSEIR = quote(seir_mcmc(removals, 90, engine = "ordered", chains = 1, latent = latent_exponential(3),
                                iterations = 2, burn_in = 0)),
  gammaMH_fSEIR = quote(seir_mcmc(removals, 90, engine = "ordered", chains = 1, latent = latent_fixed(2),
                                  period = "gamma", iterations = 2,
                                  burn_in = 0)),
  weibullMH_fSEIR = quote(seir_mcmc(removals, 90, engine = "ordered", chains = 1, latent = latent_fixed(2),
                                    period = "weibull", iterations = 2,
                                    burn_in = 0))
)
sir_family <- c(expMH_SIR = 0L, gammaMH_SIR = 1L, weibullMH_SIR = 2L,
                gammaMH_SIRars = 1L, weibullMH_SIRars = 2L)

cat("Abakaliki (30 cases), microseconds per iteration\n")
abakaliki_runs <- lapply(names(abakaliki_calls), function(s) {
  list(sampler = s, args = native_args(abakaliki_calls[[s]]),
       iterations = 40000, baseline_iterations = 20000)
})
abakaliki_table <- do.call(rbind, lapply(abakaliki_runs, function(r) {
  it <- per_iteration(r$sampler, r$args, r$iterations)
  ev <- if (r$sampler %in% names(sir_family)) {
    per_evaluation(sir_family[[r$sampler]], r$args, 100000)
  } else NA
  data.frame(sampler = r$sampler, us_per_iteration = round(1e6 * it, 2),
             us_per_evaluation = round(1e6 * ev, 2),
             iteration_over_evaluation = round(it / ev, 2))
}))
if (nzchar(baseline_lib)) {
  base <- baseline_per_iteration(abakaliki_runs)
  abakaliki_table$baseline_us <- round(1e6 * base, 2)
  abakaliki_table$baseline_over_this <-
    round(abakaliki_table$baseline_us / abakaliki_table$us_per_iteration, 1)
}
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
large_runs <- list()
for (s in c("expMH_SIR", "gammaMH_SIR")) {
  period <- if (s == "expMH_SIR") "exponential" else "gamma"
  for (k in seq_along(sizes)) {
    epi <- outbreaks[[k]]
    args <- native_args(quote(sir_mcmc(epi$removal_times, epi$susceptibles, engine = "ordered", chains = 1,
                                       period = period, iterations = 2,
                                       burn_in = 0, thin = 1)))
    large_runs[[length(large_runs) + 1]] <- list(
      sampler = s, args = args, cases = length(epi$removal_times),
      iterations = if (sizes[k] > 5000) 20000 else 100000,
      baseline_iterations = if (sizes[k] > 5000) 500 else 5000)
  }
}
large <- do.call(rbind, lapply(large_runs, function(r) {
  it <- per_iteration(r$sampler, r$args, r$iterations)
  ev <- per_evaluation(sir_family[[r$sampler]], r$args,
                       if (r$cases > 5000) 3000 else 20000)
  data.frame(sampler = r$sampler, cases = r$cases,
             us_per_iteration = round(1e6 * it, 2),
             us_per_evaluation = round(1e6 * ev, 1),
             iteration_over_evaluation = round(it / ev, 4))
}))
if (nzchar(baseline_lib)) {
  base <- baseline_per_iteration(large_runs)
  large$baseline_us <- round(1e6 * base, 1)
  large$baseline_over_this <- round(large$baseline_us /
                                      large$us_per_iteration, 1)
  large$baseline_over_evaluation <- round(large$baseline_us /
                                            large$us_per_evaluation, 2)
}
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
