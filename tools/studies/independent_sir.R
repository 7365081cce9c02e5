# An independent check of the labelled engine, run by hand:
#
#   Rscript tools/studies/independent_sir.R [sweeps per chain] [chains]
#
# A plain-R sampler of the same posterior (Markov SIR, labelled history,
# flat prior on the index case's time) on the Abakaliki data with priors
# beta ~ Gamma(10, 1e4) and gamma ~ Gamma(10, 100), written differently
# from the engine: the likelihood is evaluated from scratch at every
# proposal by pairwise sums, not kept by an event index, and it uses only
# the basic moves (Gibbs draws of beta and gamma, and an independence
# proposal of each case's period), none of the engine's joint moves. Its
# posterior means of beta and gamma are compared with a long run of
# sir_mcmc(); the figures go to tools/studies/independent_sir.md.

suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))

args <- commandArgs(TRUE)
sweeps <- if (length(args) >= 1) as.integer(args[1]) else 100000L
chains <- if (length(args) >= 2) as.integer(args[2]) else 4L

removals <- abakaliki$removal_day - abakaliki$removal_day[1]
population <- 120
n <- length(removals)
prior_beta <- c(10, 1e4)
prior_gamma <- c(10, 100)

# Pressure: every infective i exerts pressure on individual j from I_i
# until the earlier of R_i and I_j; the N - n never infected are exposed
# for the whole infectious period of i.
pressure <- function(inf) {
  exposure <- pmax(outer(removals, inf, pmin) - outer(inf, inf, pmin), 0)
  sum(exposure) + (population - n) * sum(removals - inf)
}

# Infectives just before each infection: earlier infections minus earlier
# removals; possible when the earliest infection alone finds nobody.
infective_counts <- function(inf) {
  rowSums(outer(inf, inf, ">")) - rowSums(outer(inf, removals, ">"))
}

infection_loglik <- function(inf, beta) {
  if (any(inf >= removals)) return(-Inf)
  counts <- infective_counts(inf)
  if (sum(counts == 0) != 1 || any(counts < 0)) return(-Inf)
  sum(log(counts[counts > 0])) - beta * pressure(inf)
}

run_chain <- function(seed) {
  set.seed(seed)
  inf <- removals - 20
  beta <- 0.001
  gamma <- 0.1
  out <- matrix(NA_real_, sweeps, 2, dimnames = list(NULL, c("beta", "gamma")))
  for (s in seq_len(sweeps)) {
    beta <- rgamma(1, prior_beta[1] + n - 1, prior_beta[2] + pressure(inf))
    gamma <- rgamma(1, prior_gamma[1] + n, prior_gamma[2] + sum(removals - inf))
    current <- infection_loglik(inf, beta)
    for (j in seq_len(n)) {
      proposal <- inf
      proposal[j] <- removals[j] - rexp(1, gamma)
      candidate <- infection_loglik(proposal, beta)
      if (log(runif(1)) < candidate - current) {
        inf <- proposal
        current <- candidate
      }
    }
    out[s, ] <- c(beta, gamma)
  }
  out[-seq_len(1000), ]
}

summarise <- function(draws_list) {
  means <- rowMeans(sapply(draws_list, colMeans))
  # Standard error from the chains' own effective sizes.
  ess <- Reduce(`+`, lapply(draws_list, function(d)
    coda::effectiveSize(coda::mcmc(d))))
  sds <- apply(do.call(rbind, draws_list), 2, stats::sd)
  list(mean = means, se = sds / sqrt(ess), ess = ess)
}

started <- Sys.time()
plain <- parallel::mclapply(seq_len(chains), run_chain, mc.cores = chains)
plain_minutes <- as.numeric(difftime(Sys.time(), started, units = "mins"))
engine <- parallel::mclapply(seq_len(chains), function(k) {
  fit <- sir_mcmc(abakaliki$removal_day, 119,
                  priors = list(infection_rate = prior_beta,
                                removal_rate = prior_gamma),
                  iterations = sweeps + 1000, burn_in = 1000, seed = 100 + k)
  as.matrix(fit$chains)
}, mc.cores = chains)
a <- summarise(plain)
b <- summarise(engine)
z <- (b$mean - a$mean) / sqrt(a$se^2 + b$se^2)
table <- data.frame(parameter = c("beta", "gamma"), plain_r = a$mean,
                    plain_r_se = a$se, engine = b$mean, engine_se = b$se,
                    z = z)
print(table, digits = 4)
md <- c("# Labelled engine against an independent plain-R sampler",
        "", stamp_line(), "",
        sprintf("Abakaliki, Markov SIR, priors beta ~ Gamma(10, 1e4), gamma ~ Gamma(10, 100); %d chains of %d sweeps each (1000 discarded) for both; plain R took %.1f minutes.",
                chains, sweeps, plain_minutes),
        "",
        "| parameter | plain R mean (MC SE) | engine mean (MC SE) | z |",
        "|---|---|---|---|",
        sprintf("| %s | %.6g (%.2g) | %.6g (%.2g) | %.2f |", table$parameter,
                table$plain_r, table$plain_r_se, table$engine,
                table$engine_se, table$z))
writeLines(md, file.path("tools", "studies", "independent_sir.md"))
record_outputs(file.path("tools", "studies", "independent_sir.md"))
