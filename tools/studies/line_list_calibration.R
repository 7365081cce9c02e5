# Simulation-based calibration of the labelled engines with line lists,
# run by hand (not by CI):
#
#   Rscript tools/studies/line_list_calibration.R [study] [replicates] [cores]
#   e.g. Rscript tools/studies/line_list_calibration.R seir_onsets 200 3
#        Rscript tools/studies/line_list_calibration.R sir_days 200 3
#
# Studies:
#   seir_onsets  SEIR, exponential latent and infectious periods, both rates
#                estimated; a fifth of the cases (chosen at random) have
#                their start of infectiousness known exactly.
#   sir_days     SIR, exponential periods; only the day of each removal is
#                recorded (removal times floored), fitted with
#                rounded_to_day = TRUE.
# As in calibrate.R, parameters are drawn from the fit's priors, outbreaks
# of fewer than `min_cases` or more than `max_cases` cases are redrawn, and
# the rank of each truth among `draws` thinned posterior draws is recorded
# with the coverage of the 50% and 90% central intervals. Outputs go to
# tools/studies/calibration/line_list_<study>_M<replicates>.{csv,md,png}
# and _ranks.rds.

suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))
options(contagium.check_convergence = FALSE)

args <- commandArgs(TRUE)
study_name <- if (length(args) >= 1) args[1] else "seir_onsets"
replicates <- if (length(args) >= 2) as.integer(args[2]) else 200L
cores <- if (length(args) >= 3) as.integer(args[3]) else 3L

susceptibles <- 100
min_cases <- 10
max_cases <- 80
draws <- 99
known_share <- 0.2

studies <- list(
  seir_onsets = list(
    model = "SEIR", seed = 7e6,
    priors = list(infection_rate = c(10, 10 * susceptibles / 1.5),
                  removal_rate = c(10, 10), latent_rate = c(10, 10)),
    parameters = c("beta", "rate", "R0", "latent_rate"),
    run = list(iterations = 1000 + 100 * draws, burn_in = 1000, thin = 100)),
  sir_days = list(
    model = "SIR", seed = 8e6,
    priors = list(infection_rate = c(10, 10 * susceptibles / 1.8),
                  removal_rate = c(10, 10)),
    parameters = c("beta", "rate", "R0"),
    run = list(iterations = 1000 + 50 * draws, burn_in = 1000, thin = 50))
)
study <- studies[[study_name]]
if (is.null(study)) stop("unknown study ", study_name)

draw <- function(prior) stats::rgamma(1, prior[1], prior[2])

simulate_one <- function() {
  repeat {
    beta <- draw(study$priors$infection_rate)
    rate <- draw(study$priors$removal_rate)
    truth <- c(beta = beta, rate = rate)
    if (study$model == "SEIR") {
      truth["latent_rate"] <- draw(study$priors$latent_rate)
      epi <- simulate_seir(susceptibles, beta,
                           latent_exponential(mean = 1 / truth[["latent_rate"]]),
                           rate = rate)
    } else {
      epi <- simulate_sir(susceptibles, beta, rate = rate)
    }
    n <- length(epi$removal_times)
    if (n >= min_cases && n <= max_cases) {
      truth["R0"] <- beta * susceptibles / rate
      return(list(epi = epi, truth = truth))
    }
  }
}

fit_one <- function(epi) {
  n <- length(epi$removal_times)
  if (study$model == "SEIR") {
    onset <- rep(NA_real_, n)
    known <- sample.int(n, ceiling(known_share * n))
    onset[known] <- epi$latency_times[known]
    fit <- seir_mcmc(epi$removal_times, susceptibles,
                     latent = latent_exponential(), priors = study$priors,
                     onset = onset, iterations = study$run$iterations,
                     burn_in = study$run$burn_in, thin = study$run$thin,
                     chains = 1)
    m <- as.matrix(fit$chains)
    out <- cbind(beta = m[, "beta"], rate = m[, "gamma"],
                 latent_rate = m[, "delta"])
  } else {
    fit <- sir_mcmc(floor(epi$removal_times), susceptibles,
                    priors = study$priors, rounded_to_day = TRUE,
                    iterations = study$run$iterations,
                    burn_in = study$run$burn_in, thin = study$run$thin,
                    chains = 1)
    m <- as.matrix(fit$chains)
    out <- cbind(beta = m[, "beta"], rate = m[, "gamma"])
  }
  out <- cbind(out, R0 = out[, "beta"] * susceptibles / out[, "rate"])
  keep <- unique(round(seq(1, nrow(out), length.out = draws)))
  out[keep, , drop = FALSE]
}

one_replicate <- function(i) {
  set.seed(study$seed + i)
  sim <- simulate_one()
  posterior <- fit_one(sim$epi)
  ranks <- vapply(study$parameters, function(p) {
    x <- posterior[, p]
    rank <- sum(x < sim$truth[[p]])
    values <- length(x) + 1
    central <- function(level) {
      rank >= values * (1 - level) / 2 && rank < values * (1 + level) / 2
    }
    c(rank = rank, draws = length(x), cover50 = central(0.5),
      cover90 = central(0.9))
  }, numeric(4))
  list(ranks = ranks, cases = length(sim$epi$removal_times))
}

started <- Sys.time()
results <- parallel::mclapply(seq_len(replicates), one_replicate,
                              mc.cores = cores)
failed <- vapply(results, inherits, FALSE, "try-error")
if (any(failed)) stop("replicate failed: ", results[[which(failed)[1]]])
minutes <- as.numeric(difftime(Sys.time(), started, units = "mins"))

table <- do.call(rbind, lapply(study$parameters, function(p) {
  r <- vapply(results, function(x) x$ranks[, p], numeric(4))
  m <- ncol(r)
  bins <- factor(floor(r["rank", ] * 10 / (r["draws", ] + 1)), levels = 0:9)
  test <- stats::chisq.test(table(bins))
  c50 <- mean(r["cover50", ])
  c90 <- mean(r["cover90", ])
  data.frame(study = study_name, parameter = p, replicates = m,
             cover50 = c50, se50 = sqrt(0.25 / m),
             cover90 = c90, se90 = sqrt(0.09 / m),
             within = abs(c50 - 0.5) <= 3 * sqrt(0.25 / m) &
               abs(c90 - 0.9) <= 3 * sqrt(0.09 / m),
             chisq = unname(test$statistic), chisq_p = test$p.value)
}))
table$mean_cases <- mean(vapply(results, `[[`, 0, "cases"))
table$minutes <- minutes
print(table, digits = 3)

out_dir <- file.path("tools", "studies", "calibration")
prefix <- file.path(out_dir, sprintf("line_list_%s_M%d", study_name,
                                     replicates))
utils::write.csv(table, paste0(prefix, ".csv"), row.names = FALSE)
saveRDS(results, paste0(prefix, "_ranks.rds"))
description <- switch(study_name,
  seir_onsets = sprintf(paste(
    "SEIR, exponential latent and infectious periods with both rates",
    "estimated; %d%% of each outbreak's cases (at random) have their start",
    "of infectiousness known exactly (`onset =`)."), 100 * known_share),
  sir_days = paste(
    "SIR, exponential periods; the removal times are floored to their day",
    "and fitted with `rounded_to_day = TRUE`."))
md <- c(sprintf("# Calibration with line lists: %s", study_name), "",
        stamp_line(), "", description, "",
        sprintf(paste("%d replicates, %d susceptibles, outbreaks of %d-%d",
                      "cases (mean %.1f), %d thinned draws per fit of one",
                      "chain of %d sweeps; %.0f minutes on %d cores."),
                replicates, susceptibles, min_cases, max_cases,
                table$mean_cases[1], draws, study$run$iterations, minutes,
                cores), "",
        "| parameter | 50% cover (SE) | 90% cover (SE) | within 3 SE | chi-square (9 df) | p |",
        "|---|---|---|---|---|---|",
        sprintf("| %s | %.3f (%.3f) | %.3f (%.3f) | %s | %.1f | %.3g |",
                table$parameter, table$cover50, table$se50, table$cover90,
                table$se90, ifelse(table$within, "yes", "NO"), table$chisq,
                table$chisq_p))
writeLines(md, paste0(prefix, ".md"))

grDevices::png(paste0(prefix, ".png"), width = 300 * length(study$parameters),
               height = 320)
graphics::par(mfrow = c(1, length(study$parameters)), mar = c(4, 4, 3, 1))
for (p in study$parameters) {
  r <- vapply(results, function(x) x$ranks["rank", p], 0)
  breaks <- seq(-0.5, draws + 0.5, length.out = 11)
  band <- stats::qbinom(c(0.005, 0.5, 0.995), length(r), 0.1)
  counts <- graphics::hist(r, breaks = breaks, plot = FALSE)$counts
  graphics::hist(r, breaks = breaks, ylim = c(0, 1.05 * max(counts, band)),
                 main = sprintf("%s: %s", study_name, p),
                 xlab = "rank of the truth", col = "grey80")
  graphics::abline(h = band, lty = c(2, 1, 2), col = "red")
}
grDevices::dev.off()
record_outputs(paste0(prefix, c(".csv", "_ranks.rds", ".md", ".png")))
