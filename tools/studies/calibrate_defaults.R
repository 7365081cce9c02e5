# Simulation-based calibration of the labelled engine under its default
# priors, run by hand (not by CI):
#
#   [CONTAGIUM_SBC_BURN_IN=1000 CONTAGIUM_SBC_THIN=20 CONTAGIUM_SBC_SEED_OFFSET=0] \
#     Rscript tools/studies/calibrate_defaults.R [replicates] [cores] [studies]
#   e.g. Rscript tools/studies/calibrate_defaults.R 200 4 sir_exponential,sir_gamma,seir_latent
#
# Each replicate draws R0, the mean infectious period, its coefficient of
# variation (gamma periods) and the mean latent period (SEIR with an
# exponential latent period of estimated rate) from the default priors,
# simulates an outbreak among 100 susceptibles, and draws again until the
# outbreak has at least 10 cases (the posterior conditions on the data,
# so the ranks stay uniform). The outbreak is fitted with the default
# priors (`priors` left empty); the rank of each true parameter among 99
# thinned posterior draws and whether it falls in the central 50 or 90 of
# the rank's 100 places (the 50% and 90% intervals) are recorded. Writes tools/studies/calibration/defaults_M<replicates>
# _thin<thin>[_s<offset>].csv and .md, and the replicates' truths, ranks
# and coverages in _replicates.csv (to see where misses fall).
suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))
options(contagium.check_convergence = FALSE)
args <- commandArgs(TRUE)
replicates <- if (length(args) >= 1) as.integer(args[1]) else 200L
cores <- if (length(args) >= 2) as.integer(args[2]) else 4L
chosen <- if (length(args) >= 3) strsplit(args[3], ",")[[1]] else
  c("sir_exponential", "sir_gamma", "seir_latent")
susceptibles <- 100
min_cases <- 10
draws <- 99
# Run length: burn-in and thin, from the environment when given.
burn_in <- as.integer(Sys.getenv("CONTAGIUM_SBC_BURN_IN", "1000"))
thin <- as.integer(Sys.getenv("CONTAGIUM_SBC_THIN", "20"))
seed_offset <- as.integer(Sys.getenv("CONTAGIUM_SBC_SEED_OFFSET", "0"))
run <- list(iterations = burn_in + thin * draws, burn_in = burn_in,
            thin = thin)

draw_defaults <- function() {
  list(R0 = rgamma(1, 2, 0.4), mean = 1 / rgamma(1, 1.5, 4),
       cv = rlnorm(1, log(0.5), 0.6), latent_mean = 1 / rgamma(1, 1.5, 4))
}

studies <- list(
  sir_exponential = list(
    simulate = function(p) {
      truth <- c(beta = p$R0 / (susceptibles * p$mean), gamma = 1 / p$mean,
                 R0 = p$R0)
      epi <- simulate_sir(susceptibles, beta = truth[["beta"]],
                          rate = truth[["gamma"]])
      list(truth = truth, removals = epi$removal_times)
    },
    fit = function(removals) sir_mcmc(removals, susceptibles,
      iterations = run$iterations, burn_in = run$burn_in, thin = run$thin,
      chains = 1)),
  sir_gamma = list(
    simulate = function(p) {
      shape <- 1 / p$cv^2
      if (shape < 0.01 || shape > 100) return(NULL)  # the shape's domain
      truth <- c(beta = p$R0 / (susceptibles * p$mean),
                 theta = shape / p$mean, shape = shape, R0 = p$R0)
      epi <- simulate_sir(susceptibles, beta = truth[["beta"]],
                          period = "gamma", rate = truth[["theta"]],
                          shape = shape)
      list(truth = truth, removals = epi$removal_times)
    },
    fit = function(removals) sir_mcmc(removals, susceptibles,
      period = "gamma", iterations = run$iterations, burn_in = run$burn_in,
      thin = run$thin, chains = 1)),
  seir_latent = list(
    simulate = function(p) {
      truth <- c(beta = p$R0 / (susceptibles * p$mean),
                 delta = 1 / p$latent_mean, gamma = 1 / p$mean, R0 = p$R0)
      epi <- simulate_seir(susceptibles, beta = truth[["beta"]],
                           latent = latent_exponential(mean = p$latent_mean),
                           rate = truth[["gamma"]])
      list(truth = truth, removals = epi$removal_times)
    },
    fit = function(removals) seir_mcmc(removals, susceptibles,
      latent = latent_exponential(), iterations = run$iterations,
      burn_in = run$burn_in, thin = run$thin, chains = 1))
)

one_replicate <- function(name, i) {
  study <- studies[[name]]
  set.seed(1e5 * match(name, names(studies)) + i + seed_offset)
  repeat {
    sim <- study$simulate(draw_defaults())
    if (!is.null(sim) && length(sim$removals) >= min_cases) break
  }
  fit <- study$fit(sim$removals)
  posterior <- as.matrix(fit$chains)
  posterior <- cbind(posterior, R0 = posterior[, "beta"] * susceptibles *
                       fit$mean_period(posterior))
  keep <- round(seq(1, nrow(posterior), length.out = draws))
  vapply(names(sim$truth), function(p) {
    x <- posterior[keep, p]
    t <- sim$truth[[p]]
    rank <- sum(x < t)
    # Coverage read from the rank among the 99 draws (100 places): the
    # central 50 and 90 places hold the truth with probability exactly
    # 0.5 and 0.9 when the draws are the posterior's. Quantiles of 99
    # draws would not: their 5% to 95% interval holds it with probability
    # about 0.88, which once made a calibrated sampler look 2 points short.
    c(rank = rank, in50 = rank >= 25 && rank <= 74,
      in90 = rank >= 5 && rank <= 94, cases = length(sim$removals),
      truth = t, ess_bulk = posterior::ess_bulk(posterior[, p]))
  }, numeric(6))
}

started <- Sys.time()
rows <- list()
replicate_rows <- list()
for (name in chosen) {
  results <- parallel::mclapply(seq_len(replicates), function(i)
    one_replicate(name, i), mc.cores = cores, mc.preschedule = FALSE)
  failed <- vapply(results, inherits, TRUE, "try-error")
  if (any(failed)) stop(name, ": ", results[failed][[1]])
  for (p in rownames(t(results[[1]]))) {
    values <- t(vapply(results, function(r) r[, p], numeric(6)))
    replicate_rows[[length(replicate_rows) + 1]] <- data.frame(
      study = name, parameter = p, replicate = seq_len(replicates), values)
    ranks <- values[, "rank"]
    counts <- tabulate(pmin(ranks %/% 10, 9) + 1, 10)
    rows[[length(rows) + 1]] <- data.frame(
      study = name, parameter = p, M = replicates,
      coverage50 = mean(values[, "in50"]),
      se50 = sqrt(0.25 / replicates),
      coverage90 = mean(values[, "in90"]),
      se90 = sqrt(0.09 / replicates),
      rank_chisq_p = stats::chisq.test(counts)$p.value,
      median_cases = stats::median(values[, "cases"]))
  }
  cat(name, "done\n")
}
table <- do.call(rbind, rows)
table$within_3se <- abs(table$coverage50 - 0.5) <= 3 * table$se50 &
  abs(table$coverage90 - 0.9) <= 3 * table$se90
out <- file.path("tools", "studies", "calibration", sprintf(
  "defaults_M%d_thin%d%s", replicates, thin,
  if (seed_offset == 0) "" else paste0("_s", seed_offset)))
write.csv(table, paste0(out, ".csv"), row.names = FALSE)
write.csv(do.call(rbind, replicate_rows), paste0(out, "_replicates.csv"),
          row.names = FALSE)
lines <- c(
  "# Calibration under the default priors",
  "",
  stamp_line(),
  "",
  sprintf(paste0("%.0f minutes. Outbreaks drawn from the default priors among %d",
                 " susceptibles, kept from %d cases; one chain of %d sweeps, burn-in %d,",
                 " thin %d; replicate i of study k seeded 1e5 k + i + %d."),
          as.numeric(Sys.time() - started, units = "mins"), susceptibles,
          min_cases, run$iterations, run$burn_in, run$thin, seed_offset),
  "",
  "| study | parameter | 50% coverage (SE) | 90% coverage (SE) | rank uniformity p | median cases | within 3 SE |",
  "|---|---|---|---|---|---|---|",
  sprintf("| %s | %s | %.3f (%.3f) | %.3f (%.3f) | %.3f | %.0f | %s |",
          table$study, table$parameter, table$coverage50, table$se50,
          table$coverage90, table$se90, table$rank_chisq_p,
          table$median_cases, table$within_3se))
writeLines(lines, paste0(out, ".md"))
record_outputs(paste0(out, c(".csv", ".md", "_replicates.csv")))
cat(lines, sep = "\n")
