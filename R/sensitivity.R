# Prior sensitivity by power-scaling (Kallioinen, Paananen, Buerkner and
# Vehtari, 2023): the posterior with its prior raised to a power alpha
# near 1 is the current one reweighted by prior^(alpha - 1), so how far
# each quantity's distribution moves under those weights says how much
# the prior, rather than the data, sets it. Computed on the existing
# draws, from the log prior of each draw (below) and the kept
# log-likelihood.

# The labelled engines' log prior density of each draw, on the sampler's
# scale (every term that varies between draws kept). `draws`: a matrix
# with the chains' columns.
labelled_log_prior <- function(fit, draws) {
  set <- fit$prior_set
  total <- numeric(nrow(draws))
  gamma_kernel <- function(x, a, b) (a - 1) * log(x) - b * x
  period_mean <- fit$mean_period(draws)
  for (key in names(set$resolved)) {
    r <- set$resolved[[key]]
    p <- unname(r$prior$parameters)
    chain <- set$slots[[key]]$chain
    x <- draws[, chain]
    term <- if (r$kind == 0L) gamma_kernel(x, p[1], p[2]) else
      if (startsWith(key, "layer_")) {
        b <- p[2] * fit$groups$contacts[[sub("^layer_", "", key)]] *
          period_mean
        p[1] * log(b) + gamma_kernel(x, p[1], b)
      } else switch(key,
      beta = {
        b <- p[2] * fit$susceptibles * period_mean
        p[1] * log(b) + gamma_kernel(x, p[1], b)
      },
      rate = {
        k <- if (fit$period == "exponential") 1 else draws[, "shape"]
        b <- switch(fit$period, exponential = p[2], gamma = p[2] / k,
                    weibull = (p[2] / gamma(1 + 1 / k))^k)
        p[1] * log(b) + gamma_kernel(x, p[1], b)
      },
      latent_rate = {
        k <- if (identical(fit$latent$family, "gamma"))
          draws[, "latent_shape"] else 1
        b <- p[2] / k
        p[1] * log(b) + gamma_kernel(x, p[1], b)
      },
      shape = log_cv_prior(x, fit$period, p),
      latent_shape = log_cv_prior(x, "gamma", p))
    total <- total + term
  }
  total
}

period_cv <- function(k, family) {
  if (family == "weibull") {
    sqrt(expm1(lgamma(1 + 2 / k) - 2 * lgamma(1 + 1 / k)))
  } else {
    1 / sqrt(k)
  }
}

# A log-normal prior on the coefficient of variation, as a density of the
# shape k (its Jacobian by a central difference).
log_cv_prior <- function(k, family, p) {
  e <- 1e-5 * k
  slope <- abs(period_cv(k + e, family) - period_cv(k - e, family)) / (2 * e)
  stats::dlnorm(period_cv(k, family), p[1], p[2], log = TRUE) + log(slope)
}

# The cumulative Jensen-Shannon distance between the draws x weighted
# uniformly and by w (Nguyen and Vreeken, 2015), as priorsense computes
# it: 0 for the same distribution, at most 1.
cjs_distance <- function(x, w) {
  o <- order(x)
  x <- x[o]
  w <- w[o] / sum(w)
  n <- length(x)
  if (n < 3L || x[n] == x[1]) return(0)
  widths <- diff(c(x, x[n] + (x[n] - x[n - 1])))
  p <- seq_len(n) / n
  q <- pmin(cumsum(w), 1)
  log2_ratio <- function(a, b) ifelse(a > 0, a * (log2(a) - log2(0.5 * a +
                                                                    0.5 * b)), 0)
  p_int <- sum(p * widths)
  q_int <- sum(q * widths)
  pq <- sum(widths * log2_ratio(p, q)) + 0.5 / log(2) * (q_int - p_int)
  qp <- sum(widths * log2_ratio(q, p)) + 0.5 / log(2) * (p_int - q_int)
  sqrt(max(pq + qp, 0) / (p_int + q_int))
}

# Power-scaling sensitivity of each column of `draws` to the log density
# `log_component` of each draw: the mean of the distances at alpha = 0.99
# and 1.01, per unit of log2(alpha). The distance depends on the scale of
# the draws, so it is taken on the log scale of these positive quantities,
# the larger of those of log x and -log x: a rate and the mean period it
# sets (1 / rate) then get the same value.
power_scaling <- function(draws, log_component, alpha = 1.01) {
  shifted <- log_component - max(log_component)
  weights <- list(exp((1 / alpha - 1) * shifted), exp((alpha - 1) * shifted))
  apply(draws, 2, function(x) {
    if (!all(is.finite(x)) || any(x <= 0)) return(NA_real_)
    x <- log(x)
    mean(vapply(weights, function(w) {
      max(cjs_distance(x, w), cjs_distance(-x, w))
    }, 0)) / log2(alpha)
  })
}

# Sensitivities above this flag a quantity. priorsense uses 0.05 on the
# draws' own scale; on the log scale the values are larger, and the
# estimate has a noise floor of about sd(log prior) / sqrt(ESS): on a
# simulated 197-case outbreak with a fixed latent period and bulk ESS
# near 350 it reached 0.07, while the prior-decided quantities of
# Abakaliki with gamma periods and Hagelloch with an estimated latent rate
# lie at 0.13-0.35; tools/studies/seir_outbreaks/summary.md and
# tools/studies/hagelloch/summary.csv record it on those studies.
sensitivity_threshold <- 0.1

#' Prior sensitivity of a fit
#'
#' How much each quantity's posterior moves when the prior is made a
#' little stronger or weaker (power-scaled, by the power 0.99 and 1.01),
#' computed on the existing draws by importance weighting, as the
#' \pkg{priorsense} package does: the cumulative Jensen-Shannon distance
#' between the posterior and its reweighted version (of the logarithm of
#' each quantity, the larger of the two orientations), per unit of
#' \eqn{\log_2}{log2} of the power. Values above 0.1 say the prior, not
#' the removal times, decides that quantity. The same measure for the
#' likelihood is given too, but it is that of the complete history
#' (infection times included), which pins the period parameters given the
#' times: it is large for them whatever the removals say, and does not
#' tell weak data from a conflict between prior and data. [sir_mcmc()]
#' and [seir_mcmc()] run this check after every fit of the labelled
#' engine and name the quantities the prior decides in their warning
#' (`options(contagium.check_sensitivity = FALSE)` turns that part off).
#'
#' @param fit A labelled-engine `contagium_fit`.
#' @return A data frame, one row per quantity (the sampled parameters and
#'   the derived `R0` and mean periods): `variable`, `prior` and
#'   `likelihood` (the sensitivities) and `diagnosis` (`"-"`, `"prior
#'   decides (weak data)"` or `"prior-data conflict"`).
#' @examples
#' # Warns by design: thirty removals leave the shape of gamma periods to
#' # its prior, which the check reports.
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 period = "gamma", iterations = 4000, chains = 2,
#'                 seed = 1)
#' prior_sensitivity(fit)
#' @export
prior_sensitivity <- function(fit) {
  if (!inherits(fit, "contagium_fit")) {
    stop_arg("fit", "must be a contagium_fit, not ", class(fit)[1])
  }
  if (is.null(fit$prior_set)) {
    stop_arg("fit", "comes from engine = \"", fit$engine, "\"; the prior ",
             "sensitivity check needs a labelled-engine fit")
  }
  draws <- as.matrix(fit$chains)
  quantities <- sensitivity_quantities(fit, draws)
  log_prior <- labelled_log_prior(fit, draws)
  log_likelihood <- as.vector(as.matrix(fit$log_likelihood))
  prior <- power_scaling(quantities, log_prior)
  likelihood <- power_scaling(quantities, log_likelihood)
  flagged <- !is.na(prior) & prior > sensitivity_threshold
  diagnosis <- ifelse(flagged, "prior decides", "-")
  data.frame(variable = colnames(quantities), prior = unname(prior),
             likelihood = unname(likelihood), diagnosis = diagnosis,
             stringsAsFactors = FALSE)
}

# The sampled parameters with R0 and the mean periods.
sensitivity_quantities <- function(fit, draws) {
  mean_infectious <- fit$mean_period(draws)
  out <- cbind(draws, R0 = draws[, "beta"] * fit$susceptibles *
                 mean_infectious, infectious_mean = mean_infectious)
  if ("delta" %in% colnames(draws)) {
    k <- if ("latent_shape" %in% colnames(draws)) draws[, "latent_shape"]
      else 1
    out <- cbind(out, latent_mean = k / draws[, "delta"])
  }
  out
}

# The message naming what the prior decides, or NULL.
weak_identification_message <- function(fit) {
  if (is.null(fit$prior_set) ||
      isFALSE(getOption("contagium.check_sensitivity", TRUE))) {
    return(NULL)
  }
  table <- prior_sensitivity(fit)
  flagged <- table$variable[table$diagnosis != "-"]
  if (!length(flagged)) return(NULL)
  # Removal times set the sum of the mean latent and infectious periods:
  # either mean decided by the prior is their split.
  what <- if (any(c("latent_mean", "infectious_mean") %in% flagged) &&
              "latent_mean" %in% table$variable) {
    c("the latent and infectious periods' split",
      setdiff(flagged, c("latent_mean", "infectious_mean", "delta", "gamma",
                         "theta")))
  } else flagged
  list(flagged = flagged,
       text = sprintf(paste0("weakly identified by the data: %s (the ",
                             "prior decides; see prior_sensitivity(fit) ",
                             "and prior_summary(fit))"),
                      paste(what, collapse = ", ")))
}
