# Which fits of the README and the help pages' examples warn at their run
# length, and what they say: every default fit should finish without a
# convergence warning, or its example should say why it warns. Run by
# hand from the package root with the package installed:
#   Rscript tools/studies/example_warnings.R
# Writes tools/studies/example_warnings.md.
suppressPackageStartupMessages(library(contagium))
source(file.path("tools", "studies", "stamp.R"))
warnings_of <- function(expr) {
  said <- character()
  started <- Sys.time()
  withCallingHandlers(
    tryCatch(force(expr), error = function(e) {
      said <<- c(said, paste("ERROR:", conditionMessage(e)))
    }),
    warning = function(w) {
      said <<- c(said, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  list(said = said,
       seconds = as.numeric(Sys.time() - started, units = "secs"))
}
short <- function(x) {
  x <- gsub("\\s+", " ", x)
  ifelse(nchar(x) > 160, paste0(substr(x, 1, 157), "..."), x)
}
rows <- list()
add <- function(where, what, result) {
  said <- if (length(result$said)) short(result$said) else "none"
  rows[[length(rows) + 1]] <<- data.frame(where = where, what = what,
                                          warning = said,
                                          seconds = result$seconds)
}

# The README's fits (the code as the README gives it).
h <- hagelloch
class <- ifelse(h$class == "preschool", paste0("home", h$case), h$class)
seen <- abakaliki$removal_day[abakaliki$removal_day <= 45]
readme <- list(
  "SIR, exponential" = quote(sir_mcmc(abakaliki$removal_day,
                                      susceptibles = 119, seed = 1)),
  "SIR, gamma periods" = quote(sir_mcmc(abakaliki$removal_day, 119,
                                        period = "gamma", seed = 1)),
  "SEIR, gamma latent" = quote(seir_mcmc(abakaliki$removal_day, 119,
                                         latent = latent_gamma(), seed = 1)),
  "Hagelloch, 10-day latent, 30000 sweeps" = quote(seir_mcmc(
    hagelloch$removal_day, susceptibles = 187, latent = latent_fixed(10),
    iterations = 30000, burn_in = 5000, thin = 10, seed = 5,
    keep_times = TRUE)),
  "Hagelloch, houses and classes" = quote(sir_mcmc(
    h$removal_day, susceptibles = 187,
    groups = data.frame(house = h$house, class = class), seed = 1)),
  "Abakaliki observed until day 45" = quote(sir_mcmc(
    seen, susceptibles = 119, observed_until = 45, seed = 1)))
for (name in names(readme)) {
  add("README", name, warnings_of(eval(readme[[name]])))
  cat(name, "done\n")
}

# The help pages' examples, each page's in one run.
db <- tools::Rd_db("contagium")
for (page in names(db)) {
  file <- tempfile(fileext = ".R")
  tools::Rd2ex(db[[page]], file)
  if (!file.exists(file)) next
  add("help", sub("\\.Rd$", "", page), warnings_of(
    source(file, local = new.env(), echo = FALSE)))
  unlink(file)
}
table <- do.call(rbind, rows)
out <- file.path("tools", "studies", "example_warnings.md")
lines <- c(
  "# Warnings of the README's fits and the help pages' examples",
  "",
  stamp_line(),
  "",
  "| where | what | warning | seconds |",
  "|---|---|---|---|",
  sprintf("| %s | %s | %s | %.0f |", table$where, table$what,
          gsub("|", "\\|", table$warning, fixed = TRUE), table$seconds))
writeLines(lines, out)
record_outputs(out)
cat(lines, sep = "\n")
