# Draws per second of rgamma_truncated() across shapes and rates, including
# the large rate * at and shapes where the mixtures grow long and the cases
# that switch to inversion. Run with R_LIBS pointing at an installed build:
#   Rscript bench/truncated_gamma.R
library(contagium)

cases <- data.frame(
  shape = c(0.5, 2.5, 2.5, 2.5, 2, 2, 0.5, 2.5, 60.5, 9e4 + 0.5, 2e5 + 0.3,
            0.2),
  rate = c(2, 0.5, 8, 100, 9e4, 2e5, 2, 8, 20, 1e5, 1.9e5, 1e-9),
  side = c(rep("below", 6), rep("above", 6)),
  n = c(20000, 20000, 20000, 20000, 200, 20000, 20000, 20000, 20000, 200,
        20000, 20000)
)
for (i in seq_len(nrow(cases))) {
  k <- cases[i, ]
  n <- k$n
  set.seed(1)
  seconds <- system.time(rgamma_truncated(n, k$shape, k$rate, 1, k$side))[3]
  cat(sprintf("%-5s shape %9.1f rate %9.3g: %10.0f draws/s\n", k$side,
              k$shape, k$rate, n / max(seconds, 1e-6)))
}
