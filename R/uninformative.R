# Warnings for data that cannot inform the model: the samplers still give
# a posterior, but parts of it then come from the priors, not the data, and
# a user reading a summary would not see that.

# `removals`: the sorted removal times in days; `susceptibles` as checked.
warn_uninformative_data <- function(removals, susceptibles) {
  n <- length(removals)
  population <- susceptibles + 1
  if (population < n) return(invisible())
  problems <- character()
  if (n >= 2L && diff(range(removals)) == 0) {
    problems <- c(problems, sprintf(paste0(
      "all %d removals are at one time, so nothing in the data sets the ",
      "time scale of the epidemic: the length of the infectious period, ",
      "beta and so R0 are not identified and follow the priors"), n))
  }
  escaped <- population - n
  if (n < few_cases && escaped <= max(1, 0.1 * population)) {
    problems <- c(problems, sprintf(paste0(
      "%d of the %d individuals were infected (%d escaped) in an outbreak ",
      "of fewer than %d cases: the data bound R0 from below but not from ",
      "above, and its upper tail (and beta's) follows the priors"),
      n, population, escaped, few_cases))
  }
  if (length(problems)) {
    warning("The data cannot inform the whole model: ",
            paste(problems, collapse = "; "), ". Read the posterior with ",
            "care, or bring information from elsewhere through `priors`.",
            call. = FALSE)
  }
  invisible()
}

# Outbreaks this small that exhaust their population say little about how
# fast they spread.
few_cases <- 20L
