# Hagelloch from its removals alone and from its removals plus the
# prodromes, by hand (not by CI): infectiousness is taken to begin a day
# before each child's prodromes (`onset = prodrome_day - 1`), as in the
# published analyses of these data. For each fit: the mean latent and
# infectious periods, R0 and the mean generation interval (the latent
# period plus the mean age of infection within the infectious period,
# E[D^2] / (2 E[D]) for a constant infectiousness over the period D),
# against the published serial interval of these data (mean 14.9 days,
# SD 3.9). Output: tools/studies/hagelloch/prodromes.{csv,md}.
# Run from the package root:
#   Rscript tools/studies/hagelloch_prodromes.R [iterations] [workers]

suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))
args <- commandArgs(TRUE)
iterations <- if (length(args) >= 1) as.integer(args[1]) else 11000L
workers <- if (length(args) >= 2) as.integer(args[2]) else 3L
future::plan(future::multisession, workers = workers)
options(contagium.check_convergence = FALSE)

onset <- hagelloch$prodrome_day - 1
fits <- list(
  list(label = "removals alone", latent = latent_exponential(),
       period = "exponential", onset = NULL),
  list(label = "removals + prodromes", latent = latent_exponential(),
       period = "exponential", onset = onset),
  list(label = "removals + prodromes, gamma periods", latent = latent_gamma(),
       period = "gamma", onset = onset)
)

# Per draw: mean latent period, mean infectious period, mean age of
# infection within the infectious period.
periods_of <- function(draws, latent, period) {
  mean_latent <- if (latent$family == "gamma") {
    draws[, "latent_shape"] / draws[, "delta"]
  } else {
    1 / draws[, "delta"]
  }
  if (period == "exponential") {
    mean_infectious <- 1 / draws[, "gamma"]
    age <- mean_infectious
  } else {
    a <- draws[, "shape"]
    theta <- draws[, "theta"]
    mean_infectious <- a / theta
    age <- (a + 1) / (2 * theta)
  }
  cbind(mean_latent = mean_latent, mean_infectious = mean_infectious,
        R0 = draws[, "beta"] * 187 * mean_infectious,
        generation = mean_latent + age)
}

rows <- list()
for (f in fits) {
  started <- Sys.time()
  fit <- seir_mcmc(hagelloch$removal_day, susceptibles = 187,
                   latent = f$latent, period = f$period, onset = f$onset,
                   chains = 4, iterations = iterations, seed = 1861)
  seconds <- as.double(difftime(Sys.time(), started, units = "secs"))
  x <- periods_of(as.matrix(fit$chains), f$latent, f$period)
  s <- summary(fit)
  for (q in colnames(x)) {
    rows[[length(rows) + 1]] <- data.frame(
      fit = f$label, quantity = q, mean = mean(x[, q]),
      lower = unname(stats::quantile(x[, q], 0.025)),
      upper = unname(stats::quantile(x[, q], 0.975)),
      max_rhat = max(s$rhat, na.rm = TRUE),
      min_ess_bulk = min(s$ess_bulk, na.rm = TRUE),
      iterations = iterations, seconds = round(seconds))
  }
}
table <- do.call(rbind, rows)
print(table, digits = 3)
out <- file.path("tools", "studies", "hagelloch")
utils::write.csv(table, file.path(out, "prodromes.csv"), row.names = FALSE)
cell <- function(fit, q) {
  r <- table[table$fit == fit & table$quantity == q, ]
  sprintf("%.1f (%.1f-%.1f)", r$mean, r$lower, r$upper)
}
labels <- vapply(fits, `[[`, "", "label")
md <- c("# Hagelloch: removals alone and removals plus prodromes", "",
        stamp_line(), "",
        paste("SEIR fits of the 188 children (`susceptibles = 187`), four",
              "chains of", iterations, "sweeps, default priors.",
              "With prodromes, infectiousness starts a day before each",
              "child's prodromes (`onset = hagelloch$prodrome_day - 1`).",
              "Posterior means with 95% intervals, in days. The generation",
              "interval is the latent period plus the mean age of infection",
              "within the infectious period; the published serial interval",
              "of these data has mean 14.9 days (SD 3.9)."), "",
        "| fit | mean latent | mean infectious | R0 | generation interval | max R-hat | min bulk ESS |",
        "|---|---|---|---|---|---|---|",
        vapply(labels, function(l) {
          r <- table[table$fit == l, ][1, ]
          sprintf("| %s | %s | %s | %s | %s | %.3f | %.0f |", l,
                  cell(l, "mean_latent"), cell(l, "mean_infectious"),
                  cell(l, "R0"), cell(l, "generation"), r$max_rhat,
                  r$min_ess_bulk)
        }, ""))
writeLines(md, file.path(out, "prodromes.md"))
record_outputs(file.path(out, c("prodromes.csv", "prodromes.md")))
