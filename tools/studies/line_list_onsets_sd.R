# How much known onsets sharpen the periods, run by hand (not by CI):
#
#   Rscript tools/studies/line_list_onsets_sd.R [outbreaks] [cores]
#
# Simulated SEIR outbreaks of about 200 cases (exponential latent periods
# of mean 5 days, exponential infectious periods of mean 4 days, R0 2, 250
# susceptibles), each fitted by seir_mcmc() with both rates estimated under
# the default priors, from the removals alone, with 10% of the onsets
# (start of infectiousness) known, and with all of them known: the
# posterior mean and sd of the mean latent and mean infectious periods,
# and of R0. The same cases carry the 10% in every fit of an outbreak.
# Output: tools/studies/line_list/onsets_sd.{csv,md}.

suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))
options(contagium.check_convergence = FALSE)

args <- commandArgs(TRUE)
outbreaks <- if (length(args) >= 1) as.integer(args[1]) else 4L
cores <- if (length(args) >= 2) as.integer(args[2]) else 3L

susceptibles <- 250
latent_mean <- 5
infectious_mean <- 4
r0 <- 2
shares <- c(0, 0.1, 1)

one_outbreak <- function(k) {
  set.seed(9e6 + k)
  repeat {
    epi <- simulate_seir(susceptibles, r0 / (susceptibles * infectious_mean),
                         latent_exponential(mean = latent_mean),
                         rate = 1 / infectious_mean)
    n <- length(epi$removal_times)
    if (n >= 150 && n <= 250) break
  }
  order <- sample.int(n)
  rows <- lapply(shares, function(share) {
    onset <- rep(NA_real_, n)
    known <- order[seq_len(round(share * n))]
    onset[known] <- epi$latency_times[known]
    started <- Sys.time()
    fit <- seir_mcmc(epi$removal_times, susceptibles,
                     latent = latent_exponential(),
                     onset = if (share > 0) onset, chains = 4,
                     keep_times = FALSE,
                     seed = 100 + k)
    seconds <- as.numeric(difftime(Sys.time(), started, units = "secs"))
    m <- as.matrix(fit$chains)
    latent <- 1 / m[, "delta"]
    infectious <- 1 / m[, "gamma"]
    R0 <- m[, "beta"] * susceptibles * infectious
    s <- summary(fit)
    data.frame(outbreak = k, cases = n, known_share = share,
               known = length(known),
               latent_mean = mean(latent), latent_sd = stats::sd(latent),
               infectious_mean = mean(infectious),
               infectious_sd = stats::sd(infectious),
               R0_mean = mean(R0), R0_sd = stats::sd(R0),
               max_rhat = max(s$rhat, na.rm = TRUE),
               min_ess = min(s$ess_bulk, na.rm = TRUE),
               seconds = seconds)
  })
  do.call(rbind, rows)
}

table <- do.call(rbind, parallel::mclapply(seq_len(outbreaks), one_outbreak,
                                           mc.cores = cores))
print(table, digits = 3)
out_dir <- file.path("tools", "studies", "line_list")
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)
utils::write.csv(table, file.path(out_dir, "onsets_sd.csv"), row.names = FALSE)
md <- c("# Posterior sd of the mean periods with onsets known", "",
        stamp_line(), "",
        sprintf(paste("Simulated SEIR outbreaks (exponential latent periods",
                      "of mean %g days, exponential infectious periods of",
                      "mean %g, R0 %g, %d susceptibles, 150-250 cases),",
                      "fitted with both rates estimated under the default",
                      "priors, 4 chains of the default run. Truths: mean",
                      "latent %g, mean infectious %g, R0 %g."),
                latent_mean, infectious_mean, r0, susceptibles, latent_mean,
                infectious_mean, r0), "",
        "| outbreak | cases | onsets known | mean latent (sd) | mean infectious (sd) | R0 (sd) | max R-hat | min bulk ESS | seconds |",
        "|---|---|---|---|---|---|---|---|---|",
        sprintf("| %d | %d | %d (%.0f%%) | %.2f (%.2f) | %.2f (%.2f) | %.2f (%.3f) | %.3f | %.0f | %.0f |",
                table$outbreak, table$cases, table$known,
                100 * table$known_share, table$latent_mean, table$latent_sd,
                table$infectious_mean, table$infectious_sd, table$R0_mean,
                table$R0_sd, table$max_rhat, table$min_ess, table$seconds),
        "",
        "Mean over the outbreaks of the posterior sd:", "",
        "| onsets known | sd of mean latent | sd of mean infectious | sd of R0 |",
        "|---|---|---|---|",
        vapply(shares, function(s) {
          rows <- table[table$known_share == s, ]
          sprintf("| %.0f%% | %.3f | %.3f | %.3f |", 100 * s,
                  mean(rows$latent_sd), mean(rows$infectious_sd),
                  mean(rows$R0_sd))
        }, ""))
writeLines(md, file.path(out_dir, "onsets_sd.md"))
record_outputs(file.path(out_dir, c("onsets_sd.csv", "onsets_sd.md")))
