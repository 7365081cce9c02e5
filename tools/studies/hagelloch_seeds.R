# Hagelloch with the 10-day latent period, default settings (four chains,
# default run length), seeds 1 to 4: R-hat and bulk ESS of each quantity,
# and how often each chain has case 1 (the first removal) as its index
# case. Run by hand from the package root: Rscript tools/studies/hagelloch_seeds.R
# Writes tools/studies/hagelloch/seeds.md.
library(contagium)
source(file.path("tools", "studies", "stamp.R"))
options(contagium.check_convergence = FALSE)
rows <- character()
for (seed in 1:4) {
  started <- Sys.time()
  fit <- seir_mcmc(hagelloch$removal_day, susceptibles = 187,
                   latent = latent_fixed(10), seed = seed, keep_times = TRUE)
  seconds <- as.numeric(Sys.time() - started, units = "secs")
  s <- summary(fit)
  draws <- fit$infection_draws
  per_chain <- nrow(draws) / 4
  first <- max.col(-draws, ties.method = "first")
  case_one <- vapply(1:4, function(k) {
    mean(first[((k - 1) * per_chain + 1):(k * per_chain)] ==
           which.min(hagelloch$removal_day))
  }, 0)
  rows <- c(rows, sprintf(
    "| %d | %.3f | %.3f | %.3f | %.0f | %.0f | %.0f | %s | %.0f | %.0f |",
    seed, s["beta", "rhat"], s["gamma", "rhat"], s["R0", "rhat"],
    s["beta", "ess_bulk"], s["gamma", "ess_bulk"], s["R0", "ess_bulk"],
    paste(sprintf("%.2f", case_one), collapse = " "),
    fit$moves["accepted", "index_case"], seconds))
}
lines <- c(
  "# Hagelloch, 10-day latent period, default settings, seeds 1 to 4",
  "",
  stamp_line(),
  "",
  "| seed | R-hat beta | R-hat gamma | R-hat R0 | ESS beta | ESS gamma | ESS R0 | share of draws with the first removal as index case, per chain | index-case moves accepted | seconds |",
  "|---|---|---|---|---|---|---|---|---|---|",
  rows)
out <- file.path("tools", "studies", "hagelloch", "seeds.md")
writeLines(lines, out)
record_outputs(out)
cat(lines, sep = "\n")
