# Each ordered sampler, rerun from a recorded seed and recorded native
# arguments (Abakaliki, 2000 or 1000 iterations; the SIR samplers also on
# 150-odd cases with many tied removal days, and from starting infection
# times out of order; the gamma SEIR sampler also with the first case's
# times drawn directly, and the exponential samplers with a known latent
# mean without that draw), must reproduce its recorded
# chains: the faster bookkeeping of the likelihoods (merged timelines, values
# carried over from earlier evaluations, cached period sums) may change the
# order of floating-point sums, never a draw. A flipped accept decision or a
# shifted random stream would move the chains far beyond the tolerance.

reference <- readRDS(test_path("fixtures", "ordered_chains.rds"))

relative_gap <- function(x, y) {
  scale <- pmax(abs(y), 1e-300)
  gap <- ifelse(x == y, 0, abs(x - y) / scale)
  max(c(0, gap))
}

test_that("each ordered sampler reproduces its recorded chains", {
  for (label in names(reference)) {
    sampler <- reference[[label]]$sampler
    args <- reference[[label]]$args
    expected <- reference[[label]]$result
    set.seed(20261223)
    arms_seed(7)
    result <- .Call(sampler, args[[1]], args[[2]], args[[3]], args[[4]],
                    args[[5]], args[[6]], args[[7]], args[[8]], args[[9]],
                    PACKAGE = "contagium")
    expect_identical(names(result), names(expected), label = label)
    expect_identical(result$acceptanceRate, expected$acceptanceRate,
                     label = paste(label, "acceptance counts"))
    for (name in setdiff(names(expected), "acceptanceRate")) {
      expect_identical(length(result[[name]]), length(expected[[name]]))
      expect_lte(relative_gap(result[[name]], expected[[name]]), 1e-10,
                 label = paste(label, name))
    }
  }
})
