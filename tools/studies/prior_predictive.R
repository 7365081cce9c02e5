# Prior predictive check of the labelled engine's default priors, against
# the old ones (Gamma(0.001, 0.001) on every rate, Gamma(1, 0.001) on the
# shape on [0.01, 100]). Draws parameters from each prior, reports what
# they imply for the quantities people think in, and simulates SIR
# outbreaks (gamma periods, 100 susceptibles) from the default priors.
# Run by hand from the package root with the package installed:
#   Rscript tools/studies/prior_predictive.R
# Writes tools/studies/prior_predictive.md.
library(contagium)
source(file.path("tools", "studies", "stamp.R"))
set.seed(1)
draws <- 1e6
susceptibles <- 100

# The defaults: R0 ~ Gamma(2, 0.4), mean ~ InvGamma(1.5, 4),
# CV ~ LogNormal(log 0.5, 0.6).
r0 <- rgamma(draws, 2, 0.4)
mean_period <- 1 / rgamma(draws, 1.5, 4)
cv <- rlnorm(draws, log(0.5), 0.6)
shape <- 1 / cv^2

# The old defaults, by their exact distributions where the draws would
# underflow: Gamma(0.001, 0.001) on the rate (its median is 1e-298).
old_mean_between <- pgamma(1 / 0.1, 0.001, 0.001) - pgamma(1 / 30, 0.001, 0.001)
old_shape <- runif(draws, 0.01, 100)  # Gamma(1, 0.001) on [0.01, 100]
old_cv <- 1 / sqrt(old_shape)

p <- function(x) sprintf("%.3f", mean(x))
q <- function(x) paste(signif(quantile(x, c(0.05, 0.5, 0.95)), 3),
                       collapse = " / ")

# Outbreaks from the default priors: gamma periods of the drawn mean and
# CV, beta = R0 / (S mean).
outbreaks <- 2000
sizes <- durations <- numeric(outbreaks)
for (k in seq_len(outbreaks)) {
  m <- mean_period[k]
  a <- min(max(shape[k], 0.01), 100)
  epi <- simulate_sir(susceptibles, beta = r0[k] / (susceptibles * m),
                      period = "gamma", rate = a / m, shape = a)
  sizes[k] <- length(epi$removal_times)
  durations[k] <- diff(range(epi$removal_times))
}
big <- sizes >= 10

lines <- c(
  "# Prior predictive check of the default priors",
  "",
  stamp_line(),
  "",
  sprintf("Seed 1, %g prior draws, %d outbreaks.", draws, outbreaks),
  "",
  "| quantity | new defaults | old defaults |",
  "|---|---|---|",
  sprintf("| P(0.5 < R0 < 20) | %s | 0.002 (issue #22) |",
          p(r0 > 0.5 & r0 < 20)),
  sprintf("| R0: 5%% / 50%% / 95%% | %s | |", q(r0)),
  sprintf("| P(half a day < mean period < 60 days) | %s | |",
          p(mean_period > 0.5 & mean_period < 60)),
  sprintf("| P(0.1 < mean period < 30 days) | %s | %.3f |",
          p(mean_period > 0.1 & mean_period < 30), old_mean_between),
  sprintf("| mean period (days): 5%% / 50%% / 95%% | %s | median 1e-298 rate |",
          q(mean_period)),
  sprintf("| P(CV < 0.32), gamma periods | %s | %s |", p(cv < 0.32),
          p(old_cv < 0.32)),
  sprintf("| CV: 5%% / 50%% / 95%% | %s | %s |", q(cv), q(old_cv)),
  sprintf("| P(outbreak of 10+ cases), S = %d | %s | |", susceptibles,
          p(big)),
  sprintf("| final size given 10+ cases: 5%% / 50%% / 95%% | %s | |",
          q(sizes[big])),
  sprintf("| duration (days) given 10+ cases: 5%% / 50%% / 95%% | %s | |",
          q(durations[big])),
  "",
  "The defaults put most mass on R0 between 0.5 and 20 and on mean",
  "periods between half a day and two months, and give periods of nearly",
  "fixed length (CV below 0.32) moderate probability, where the old ones",
  "put nearly all their mass on mean periods far outside any epidemic and",
  "probability 0.9 on nearly fixed lengths.")
out <- file.path("tools", "studies", "prior_predictive.md")
writeLines(lines, out)
record_outputs(out)
cat(lines, sep = "\n")
