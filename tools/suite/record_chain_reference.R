# Records fixed-seed runs of the ten ordered samplers: the nine native
# arguments each sampler received from sir_mcmc()/seir_mcmc() and the
# complete result it returned. tests/testthat/test-ordered-chain-reference.R
# replays the arguments and compares. Run from the package root with the
# package installed:
#   R_LIBS=/path/to/lib Rscript tools/suite/record_chain_reference.R
# Rerun only when a change of the chains is intended.
library(contagium)

ns <- asNamespace("contagium")
original_run <- get("run_sampler", ns)
captured <- NULL
capture_run <- function(layout, removals, susceptibles, settings, priors,
                        init, iterations, burn_in, thin) {
  kept <- (iterations - burn_in - 1L) %/% thin + 1L
  captured <<- list(as.integer(susceptibles), as.double(removals), settings,
                    priors, init, as.integer(iterations),
                    as.integer(burn_in + 1L), as.integer(thin),
                    as.integer(kept))
  original_run(layout, removals, susceptibles, settings, priors, init,
               iterations, burn_in, thin)
}
unlockBinding("run_sampler", ns)
assign("run_sampler", capture_run, envir = ns)

removals <- abakaliki$removal_day
runs <- list(
  expMH_SIR = quote(sir_mcmc(removals, 90, iterations = 2000, burn_in = 0,
                             thin = 4)),
  gammaMH_SIR = quote(sir_mcmc(removals, 90, period = "gamma",
                               iterations = 2000, burn_in = 0, thin = 4)),
  weibullMH_SIR = quote(sir_mcmc(removals, 90, period = "weibull",
                                 iterations = 2000, burn_in = 0, thin = 4)),
  gammaMH_SIRars = quote(sir_mcmc(removals, 90, period = "gamma",
                                  shape_sampler = "arms", iterations = 1000,
                                  burn_in = 0, thin = 4)),
  weibullMH_SIRars = quote(sir_mcmc(removals, 90, period = "weibull",
                                    shape_sampler = "arms",
                                    iterations = 1000, burn_in = 0,
                                    thin = 4)),
  expMH_SEIR = quote(seir_mcmc(removals, 90, iterations = 2000,
                               burn_in = 0, thin = 4)),
  expMH_fSEIR = quote(seir_mcmc(removals, 90, latent = latent_fixed(2),
                                iterations = 2000, burn_in = 0, thin = 4)),
  expMH_vSEIR = quote(seir_mcmc(removals, 90, latent = latent_exponential(3),
                                iterations = 2000, burn_in = 0, thin = 4)),
  gammaMH_fSEIR = quote(seir_mcmc(removals, 90, latent = latent_fixed(2),
                                  period = "gamma", iterations = 2000,
                                  burn_in = 0, thin = 4)),
  # The gamma sampler also with the first case's times drawn directly.
  gammaMH_fSEIR_first = quote(seir_mcmc(removals, 90,
                                        latent = latent_fixed(2),
                                        period = "gamma", update_first = TRUE,
                                        iterations = 2000, burn_in = 0,
                                        thin = 4)),
  weibullMH_fSEIR = quote(seir_mcmc(removals, 90, latent = latent_fixed(2),
                                    period = "weibull", iterations = 2000,
                                    burn_in = 0))
)

# A larger outbreak with removal days rounded to whole days, so that many
# removals tie, for the SIR samplers.
set.seed(16)
outbreak <- simulate_sir(400, beta = 1.5 * 0.5 / 400, rate = 0.5,
                         min_cases = 150)
tied <- round(outbreak$removal_times)
tied_susceptibles <- outbreak$susceptibles
tied_runs <- list(
  expMH_SIR = quote(sir_mcmc(tied, tied_susceptibles, iterations = 2000,
                             burn_in = 0, thin = 4)),
  gammaMH_SIR = quote(sir_mcmc(tied, tied_susceptibles, period = "gamma",
                               iterations = 2000, burn_in = 0, thin = 4)),
  weibullMH_SIR = quote(sir_mcmc(tied, tied_susceptibles,
                                 period = "weibull", iterations = 2000,
                                 burn_in = 0, thin = 4))
)
names(tied_runs) <- paste0(names(tied_runs), "_tied")
runs <- c(runs, tied_runs)

reference <- list()
for (label in names(runs)) {
  sampler <- sub("_(tied|first)$", "", label)
  set.seed(20261223)
  arms_seed(7)
  captured <- NULL
  eval(runs[[label]])
  args <- captured
  set.seed(20261223)
  arms_seed(7)
  result <- .Call(sampler, args[[1]], args[[2]], args[[3]], args[[4]],
                  args[[5]], args[[6]], args[[7]], args[[8]], args[[9]],
                  PACKAGE = "contagium")
  stopifnot(length(args) == 9)
  reference[[label]] <- list(sampler = sampler, args = args, result = result)
  cat(sprintf("%-19s accepted %s, mean log-likelihood %.4f\n", label,
              paste(result$acceptanceRate, collapse = "/"),
              mean(result$logLikelihood)))
}
# Starting infection times out of order (individuals 2 and 3 swapped within
# the span of their neighbours' proposal intervals): the likelihood sorts
# until a move restores the order.
for (sampler in c("expMH_SIR", "gammaMH_SIR")) {
  args <- reference[[sampler]]$args
  x <- args[[5]]$infectionTimes
  bounds <- args[[3]]$infectedBeforeDay
  low <- x[2]
  high <- min(x[5], bounds[4])
  x[3] <- low + 0.6 * (high - low)
  x[4] <- low + 0.4 * (high - low)
  args[[5]]$infectionTimes <- x
  set.seed(20261223)
  result <- .Call(sampler, args[[1]], args[[2]], args[[3]], args[[4]],
                  args[[5]], args[[6]], args[[7]], args[[8]], args[[9]],
                  PACKAGE = "contagium")
  label <- paste0(sampler, "_unordered")
  reference[[label]] <- list(sampler = sampler, args = args, result = result)
  cat(sprintf("%-19s accepted %s, mean log-likelihood %.4f\n", label,
              paste(result$acceptanceRate, collapse = "/"),
              mean(result$logLikelihood)))
}
# The exponential samplers with a known latent mean without the direct
# draw of the first case: expMH_fSEIR then proposes it with the others,
# expMH_vSEIR keeps its starting times.
for (sampler in c("expMH_fSEIR", "expMH_vSEIR")) {
  args <- reference[[sampler]]$args
  args[[3]]$updateIniInfGibbs <- 0L
  set.seed(20261223)
  result <- .Call(sampler, args[[1]], args[[2]], args[[3]], args[[4]],
                  args[[5]], args[[6]], args[[7]], args[[8]], args[[9]],
                  PACKAGE = "contagium")
  label <- paste0(sampler, if (sampler == "expMH_fSEIR") "_first_proposed"
                  else "_first_kept")
  reference[[label]] <- list(sampler = sampler, args = args, result = result)
  cat(sprintf("%-19s accepted %s, mean log-likelihood %.4f\n", label,
              paste(result$acceptanceRate, collapse = "/"),
              mean(result$logLikelihood)))
}
saveRDS(reference, "tests/testthat/fixtures/ordered_chains.rds", version = 2)
