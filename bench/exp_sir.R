# Speed of the Markov SIR sampler: iterations per second on the Abakaliki
# data and on simulated outbreaks of a few hundred cases.
library(contagium)

time_run <- function(removals, susceptibles, iterations) {
  set.seed(1)
  elapsed <- system.time(
    sir_mcmc(removals, susceptibles, engine = "ordered", iterations = iterations,
             burn_in = 0, thin = 10, chains = 1)
  )[["elapsed"]]
  c(cases = length(removals), iterations = iterations, seconds = elapsed,
    per_second = round(iterations / elapsed))
}

set.seed(42)
outbreak <- simulate_sir(600, beta = 0.0012, rate = 0.5, min_cases = 300)
results <- rbind(
  abakaliki = time_run(abakaliki$removal_day, 119, 200000),
  simulated = time_run(outbreak$removal_times, outbreak$susceptibles, 50000)
)
print(results)
