# Convergence diagnostics of a fit from the posterior package: rank-
# normalised split R-hat and bulk and tail effective sample sizes, per
# quantity over all chains, and the warning given after a run.

# Quantities that are checked after a run: the parameters and R0.
checked_variables <- function(fit) {
  c(coda::varnames(chain_list(fit)), "R0")
}

# Quantities that summary() reports by default: the parameters and the
# derived quantities.
summarised_variables <- function(fit) {
  parameters <- coda::varnames(chain_list(fit))
  c(parameters, derived_variables(fit, parameters))
}

fit_diagnostics <- function(fit, draws = fit_draws_array(fit),
                            measures = c("rhat", "ess_bulk", "ess_tail"),
                            variables = checked_variables(fit)) {
  measure <- list(rhat = posterior::rhat, ess_bulk = posterior::ess_bulk,
                  ess_tail = posterior::ess_tail)[measures]
  values <- vapply(variables, function(name) {
    x <- matrix(draws[, , name], nrow = dim(draws)[1])
    vapply(measure, function(f) f(x), numeric(1))
  }, numeric(length(measures)))
  t(matrix(values, nrow = length(measures),
           dimnames = list(measures, variables)))
}

# Thresholds of the warning: the posterior package's recommendations.
convergence_limits <- list(rhat = 1.01, ess_bulk = 400)

# Warns, naming each quantity whose R-hat exceeds 1.01 or whose bulk
# effective sample size is below 400, and (labelled engine) each quantity
# the prior rather than the data decides (see prior_sensitivity()): those
# need other priors or more data, not longer runs, so they are named apart.
# Turned off (for studies that run many short fits on purpose) by
# options(contagium.check_convergence = FALSE); the sensitivity part alone
# by options(contagium.check_sensitivity = FALSE).
warn_convergence <- function(fit) {
  if (isFALSE(getOption("contagium.check_convergence", TRUE))) {
    return(invisible(fit))
  }
  # The tail ESS, the costliest of the three, is not part of the warning.
  diagnostics <- fit_diagnostics(fit, measures = c("rhat", "ess_bulk"))
  rhat <- diagnostics[, "rhat"]
  ess <- diagnostics[, "ess_bulk"]
  weak <- weak_identification_message(fit)
  high <- names(rhat)[!is.na(rhat) & rhat > convergence_limits$rhat]
  low <- names(ess)[!is.na(ess) & ess < convergence_limits$ess_bulk]
  slow <- setdiff(union(high, low), weak$flagged)
  high <- intersect(high, slow)
  low <- intersect(low, slow)
  problems <- c(
    if (length(high)) {
      sprintf("R-hat above %.2f for %s (%s)", convergence_limits$rhat,
              paste(high, collapse = ", "),
              paste(sprintf("%.3f", rhat[high]), collapse = ", "))
    },
    if (length(low)) {
      sprintf("bulk effective sample size below %d for %s (%s)",
              convergence_limits$ess_bulk, paste(low, collapse = ", "),
              paste(round(ess[low]), collapse = ", "))
    }
  )
  parts <- c(
    if (length(problems)) {
      paste0("needs longer runs: ", paste(problems, collapse = "; "),
             ". Run more `iterations` (and a longer `burn_in`), and check ",
             "the traces with plot(fit); if that does not help, check the ",
             "model and priors.")
    },
    if (!is.null(weak)) {
      paste0(weak$text, ". Longer runs do not change that: give a prior ",
             "you can defend for it, or report it as set by the prior.")
    }
  )
  if (length(parts)) {
    warning(if (length(problems)) "The chains may not have converged: "
            else "The fit is ", paste(parts, collapse = " The fit is also "),
            call. = FALSE)
  }
  invisible(fit)
}
