# summary() of a fit as a data frame, one row per variable, and the checks
# of the arguments the methods of a fit share.

#' @rdname contagium_fit
#' @export
summary.contagium_fit <- function(object, probs = c(0.025, 0.5, 0.975),
                                  level = NULL, variable = NULL, ...) {
  if ("digits" %in% names(list(...))) {
    stop_arg("digits", "is an argument of the summary's print method: ",
             "print(summary(fit), digits = 3)")
  }
  reject_unknown_arguments(list(...), "summary()",
                           c("probs", "level", "variable"))
  if (!is.null(level)) {
    if (!missing(probs)) {
      stop_arg("level", "is a shorthand for `probs`: give one of them, ",
               "not both")
    }
    level <- check_probability(level, "level")
    probs <- c((1 - level) / 2, 0.5, (1 + level) / 2)
  }
  probs <- check_probabilities(probs, "probs")
  all_draws <- fit_draws_array(object)
  variables <- select_variables(variable, dimnames(all_draws)$variable,
                                default = summarised_variables(object))
  draws <- matrix(all_draws[, , variables], ncol = length(variables),
                  dimnames = list(NULL, variables))
  quantiles <- vapply(probs, function(p) {
    apply(draws, 2, stats::quantile, probs = p, names = FALSE)
  }, numeric(length(variables)))
  quantiles <- matrix(quantiles, nrow = length(variables),
                      dimnames = list(variables, quantile_names(probs)))
  diagnostics <- fit_diagnostics(object, all_draws, variables = variables)
  table <- data.frame(variable = variables, mean = colMeans(draws),
                      sd = apply(draws, 2, stats::sd), quantiles,
                      diagnostics, row.names = variables,
                      check.names = FALSE, stringsAsFactors = FALSE)
  structure(table, class = c("summary.contagium_fit", "data.frame"),
            model = object$model, period = object$period,
            draws = nrow(draws), chains = dim(all_draws)[2],
            acceptance_rate = mean(object$acceptance_rate))
}

#' @rdname contagium_fit
#' @export
print.summary.contagium_fit <- function(x, digits = 3, ...) {
  reject_unknown_arguments(list(...), "print()", "digits")
  digits <- check_whole(digits, "digits", min = 1)
  chains <- attr(x, "chains")
  if (!is.null(chains)) {
    cat(sprintf(paste0("%s epidemic, %s infectious periods: %d posterior ",
                       "draws from %d chain%s\n\n"),
                attr(x, "model"), attr(x, "period"), attr(x, "draws"),
                chains, if (chains > 1L) "s" else ""))
  }
  # A table cut to some columns may have lost `variable`; its row names
  # still name the rows.
  variables <- if ("variable" %in% names(x)) x$variable else rownames(x)
  # The variables as left-aligned row names: the table then fits 80
  # columns with the default digits.
  table <- format_summary(as.data.frame(unclass(x), stringsAsFactors = FALSE,
                                        optional = TRUE), digits)
  rownames(table) <- variables
  table$variable <- NULL
  print(table, right = TRUE)
  derived <- intersect(c("R0", "mean_period", "mean_latent"), variables)
  layered <- any(startsWith(variables, "R_"))
  if (length(derived)) {
    cat("\n", paste(strwrap(paste0("Derived: ", paste(c(
      R0 = if (layered) {
        paste("R0 = the sum of the layers' R_<layer> = beta_<layer> *",
              "contacts in the layer * mean infectious period")
      } else "R0 = beta * susceptibles * mean infectious period",
      mean_period = "mean_period = mean infectious period",
      mean_latent = "mean_latent = mean latent period")[derived],
      collapse = "; "), ".")), collapse = "\n"), "\n", sep = "")
  }
  if (any(c("rhat", "ess_bulk", "ess_tail") %in% names(x))) {
    cat(strwrap(paste("rhat: rank-normalised split R-hat; ess_bulk,",
                      "ess_tail: bulk and tail effective sample sizes.")),
        sep = "\n")
  }
  rate <- attr(x, "acceptance_rate")
  if (!is.null(rate) && !is.na(rate)) {
    cat(sprintf("Acceptance rate of infection-time moves: %.3f\n", rate))
  }
  invisible(x)
}

# Rows or columns taken from the table keep what its print method reads.
#' @export
`[.summary.contagium_fit` <- function(x, ...) {
  out <- NextMethod()
  if (!is.data.frame(out)) return(out)
  for (name in c("model", "period", "draws", "chains", "acceptance_rate")) {
    attr(out, name) <- attr(x, name)
  }
  out
}

# Each column rounded on its own: estimates to `digits` significant digits
# (every value, since the rows are on different scales), R-hat to three
# decimals, effective sample sizes to whole draws.
format_summary <- function(table, digits) {
  for (name in setdiff(names(table), "variable")) {
    values <- table[[name]]
    table[[name]] <- if (name == "rhat") {
      ifelse(is.na(values), "NA", sprintf("%.3f", values))
    } else if (name %in% c("ess_bulk", "ess_tail")) {
      ifelse(is.na(values), "NA", sprintf("%.0f", values))
    } else {
      vapply(values, format_significant, "", digits = digits)
    }
  }
  table
}

format_significant <- function(value, digits) {
  if (is.na(value)) return("NA")
  if (value != 0 && (abs(value) >= 1e6 || abs(value) < 1e-4)) {
    return(formatC(value, digits = digits - 1L, format = "e"))
  }
  # Whole digits are never dropped, as print() does not drop them.
  if (abs(value) >= 10^(digits - 1)) return(sprintf("%.0f", value))
  formatC(signif(value, digits), digits = digits, format = "fg",
          flag = "#")
}

# Column names of quantiles as posterior::summarise_draws() gives them.
quantile_names <- function(probs) {
  if (!length(probs)) return(character())
  paste0("q", format(100 * probs, trim = TRUE, drop0trailing = TRUE,
                     digits = 15, scientific = FALSE))
}

check_probabilities <- function(x, arg) {
  if (!is.numeric(x) || is.object(x) || anyNA(x) || any(x < 0 | x > 1)) {
    stop_arg(arg, "must be probabilities between 0 and 1 (a numeric ",
             "vector, numeric(0) for none), not ",
             paste(utils::head(format(x), 3), collapse = ", "))
  }
  if (anyDuplicated(x)) {
    stop_arg(arg, "repeats ", x[anyDuplicated(x)], ": each quantile is ",
             "one column")
  }
  as.double(x)
}

# Every variable a fit's draws hold: the parameters, the derived
# quantities and the log-likelihood.
fit_variables <- function(fit) {
  parameters <- coda::varnames(chain_list(fit))
  c(parameters, derived_variables(fit, parameters), "log_likelihood")
}

# The names in `variable`, checked against those of the fit; `default`
# (all of them unless given) where `variable` is NULL.
select_variables <- function(variable, available, default = available,
                             arg = "variable") {
  if (is.null(variable)) return(default)
  if (!is.character(variable) || !length(variable) || anyNA(variable)) {
    stop_arg(arg, "must be a character vector of variable names among ",
             paste0('"', available, '"', collapse = ", "))
  }
  unknown <- setdiff(variable, available)
  if (length(unknown)) {
    stop_arg(arg, "names ", paste0('"', unknown, '"', collapse = ", "),
             ", which the fit does not have; its variables are ",
             paste0('"', available, '"', collapse = ", "))
  }
  unique(variable)
}

# The methods of a fit take no arguments beyond their own: one that is
# misspelt or meant for another method would otherwise be dropped without
# a word.
# `method` is the call as the user wrote it, such as "summary()".
reject_unknown_arguments <- function(dots, method, known = character()) {
  given <- names(dots)
  if (is.null(given)) given <- rep("", length(dots))
  given <- given[!given %in% known]
  if (!length(given)) return(invisible())
  takes <- if (length(known)) {
    paste0("; it takes ", paste0("`", known, "`", collapse = ", "))
  } else "; it takes no further arguments"
  unnamed <- which(given == "")
  # A method's own arguments are matched before the dots, so those in the
  # dots are misspelt or meant elsewhere; a page of plot() takes its
  # options by name only.
  if (length(unnamed)) {
    stop(sprintf("%s for a fit got %d unnamed argument%s it does not take%s",
                 method, length(unnamed), if (length(unnamed) > 1) "s" else "",
                 takes), call. = FALSE)
  }
  stop(sprintf("`%s` is not an argument of %s for a fit%s", given[1],
               method, takes), call. = FALSE)
}
