# Priors as objects: one constructor per distribution, and the labelled
# engines' resolution of a `priors` list into what the native samplers
# read (two constants and a scale code per parameter).

#' Prior distributions
#'
#' Constructors of the priors that [sir_mcmc()] and [seir_mcmc()] take in
#' their `priors` list, each validated when it is built and printed as
#' the distribution it stands for.
#'
#' * `prior_gamma(shape, rate)`: Gamma with density proportional to
#'   \eqn{x^{shape - 1} e^{-rate\, x}}{x^(shape - 1) exp(-rate x)}; for
#'   `R0` and for the native rates and shapes (`infection_rate`,
#'   `removal_rate`, `infectious_scale`, `infectious_shape`,
#'   `latent_rate`, `latent_shape`, where `c(shape, rate)` means the
#'   same).
#' * `prior_inverse_gamma(shape, scale)`: the distribution of
#'   \eqn{1 / X}{1 / X} for \eqn{X \sim}{X ~} Gamma(shape, rate = scale);
#'   for the mean periods `infectious_mean` and `latent_mean`. Its median
#'   is `scale / qgamma(0.5, shape)`.
#' * `prior_lognormal(meanlog, sdlog)`: log-normal, for the coefficients
#'   of variation `infectious_cv` and `latent_cv` of gamma and Weibull
#'   periods.
#'
#' @section The labelled engine's priors and their defaults:
#' The labelled engine states its priors on the scales an epidemiologist
#' thinks in, and its defaults are weakly informative for epidemics timed
#' in **days** (removal times given as `Date`s, or numbers of days):
#'
#' | parameter | default | what it implies |
#' |---|---|---|
#' | `R0` | `prior_gamma(2, 0.4)` | median 4.2; 98% between 0.5 and 20 |
#' | `infectious_mean`, `latent_mean` | `prior_inverse_gamma(1.5, 4)` | median 3.4 days; 90% between 1.0 and 22.7 days, 98.6% between half a day and 60 days |
#' | `infectious_cv`, `latent_cv` | `prior_lognormal(log(0.5), 0.6)` | median 0.5; 90% between 0.19 and 1.34; P(CV < 0.32) = 0.23 |
#'
#' `tools/studies/prior_predictive.R` shows what they imply for the epidemics
#' they generate. `R0` is \eqn{\beta S}{beta S} times the mean infectious
#' period; the sampler keeps \eqn{\beta}{beta}, whose prior given the
#' mean period \eqn{m} is then Gamma(2, 0.4 S m). An inverse gamma prior
#' on the mean of exponential periods is a gamma prior on their rate;
#' for gamma periods of shape \eqn{k} the rate \eqn{\theta = k / m} has
#' the gamma prior Gamma(shape, scale / k), so the mean keeps its
#' inverse gamma prior whatever the shape. For Weibull periods the prior
#' is on the mean's \eqn{k}-th power, \eqn{m^k \sim}{m^k ~}
#' InvGamma(shape, scale^k), which is InvGamma(shape, scale) at
#' \eqn{k = 1} and keeps the rate conjugate.
#'
#' A fit with layers of groups (`sir_mcmc(groups = )`) gives every
#' layer's rate a prior of its own: `R0_<layer>` on the layer's
#' reproduction number (its rate times the mean number of others in an
#' individual's group times the mean infectious period) or
#' `infection_rate_<layer>` on the rate; the default of these and of the
#' community's `R0` is then `prior_gamma(1, 0.5)` (mean 2, with mass down
#' to 0, since a layer may transmit little).
#'
#' For other time units, rescale the mean periods' `scale`: for removal
#' times in weeks, `prior_inverse_gamma(1.5, 4 / 7)`; in hours,
#' `prior_inverse_gamma(1.5, 4 * 24)`. `R0` and the coefficients of
#' variation have no unit.
#'
#' Each parameter takes one prior, given either on its interpretable
#' scale or on the native one (`R0` or `infection_rate`,
#' `infectious_mean` or `removal_rate` / `infectious_scale`,
#' `infectious_cv` or `infectious_shape`, `latent_mean` or `latent_rate`,
#' `latent_cv` or `latent_shape`); [prior_summary()] shows both scales
#' of every prior of a fit. The ordered engine keeps its gamma priors on
#' the native rates, with their own defaults.
#'
#' @param shape,rate,scale Positive numbers (`rate` of a gamma prior on a
#'   native rate may be 0, an improper prior).
#' @param meanlog,sdlog Mean and standard deviation of the logarithm;
#'   `sdlog` positive.
#' @param x A prior.
#' @param ... Ignored.
#' @return An object of class `contagium_prior`: a list with the
#'   `family` and its two `parameters`.
#' @examples
#' prior_gamma(2, 0.4)
#' prior_inverse_gamma(1.5, 4)
#' prior_lognormal(log(0.5), 0.6)
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 priors = list(R0 = prior_gamma(2, 1),
#'                               infectious_mean = prior_inverse_gamma(2, 10)),
#'                 iterations = 2000, chains = 2, seed = 1)
#' prior_summary(fit)
#' @name priors
NULL

new_prior <- function(family, parameters) {
  structure(list(family = family, parameters = parameters),
            class = "contagium_prior")
}

check_prior_number <- function(x, arg, allow_zero = FALSE, any_sign = FALSE) {
  ok <- is.numeric(x) && length(x) == 1L && !is.na(x) && is.finite(x) &&
    (any_sign || x > 0 || (allow_zero && x == 0))
  if (!ok) {
    stop_arg(arg, "must be a single ", if (any_sign) "finite" else if
             (allow_zero) "non-negative" else "positive", " number, not ",
             if (is.numeric(x) && length(x) == 1L) format(x) else
               paste0("a ", class(x)[1], " of length ", length(x)))
  }
  as.double(x)
}

#' @rdname priors
#' @export
prior_gamma <- function(shape, rate) {
  new_prior("gamma", c(shape = check_prior_number(shape, "shape"),
                       rate = check_prior_number(rate, "rate",
                                                 allow_zero = TRUE)))
}

#' @rdname priors
#' @export
prior_inverse_gamma <- function(shape, scale) {
  new_prior("inverse_gamma",
            c(shape = check_prior_number(shape, "shape"),
              scale = check_prior_number(scale, "scale")))
}

#' @rdname priors
#' @export
prior_lognormal <- function(meanlog, sdlog) {
  new_prior("lognormal",
            c(meanlog = check_prior_number(meanlog, "meanlog",
                                           any_sign = TRUE),
              sdlog = check_prior_number(sdlog, "sdlog")))
}

#' @rdname priors
#' @export
format.contagium_prior <- function(x, ...) {
  name <- c(gamma = "Gamma", inverse_gamma = "InvGamma",
            lognormal = "LogNormal")[[x$family]]
  sprintf("%s(%s, %s)", name, format(signif(x$parameters[[1]], 4)),
          format(signif(x$parameters[[2]], 4)))
}

#' @rdname priors
#' @export
print.contagium_prior <- function(x, ...) {
  cat(format(x), "\n", sep = "")
  invisible(x)
}

# The labelled engines' parameters, in native order: for each, the native
# name (a gamma prior on the sampled quantity), the interpretable name and
# family, its default there, and the chain the parameter is drawn in.
labelled_prior_defaults <- list(
  R0 = prior_gamma(2, 0.4),
  mean = prior_inverse_gamma(1.5, 4),
  cv = prior_lognormal(log(0.5), 0.6)
)

labelled_prior_slots <- function(period, latent_family = NULL,
                                 latent_estimated = FALSE) {
  slot <- function(native, alternative, family, default, chain, what) {
    list(native = native, alternative = alternative, family = family,
         default = default, chain = chain, what = what)
  }
  mean_default <- labelled_prior_defaults$mean
  cv_default <- labelled_prior_defaults$cv
  slots <- list(beta = slot("infection_rate", "R0", "gamma",
                            labelled_prior_defaults$R0, "beta",
                            "beta * susceptibles * mean infectious period"))
  if (!is.null(latent_family) && latent_estimated) {
    slots$latent_rate <- slot("latent_rate", "latent_mean", "inverse_gamma",
                              mean_default, "delta", "mean latent period")
    if (latent_family == "gamma") {
      slots$latent_shape <- slot("latent_shape", "latent_cv", "lognormal",
                                 cv_default, "latent_shape",
                                 "latent periods' coefficient of variation")
    }
  }
  family <- period_family(period)
  slots$rate <- slot(family$rate, "infectious_mean", "inverse_gamma",
                     mean_default, family$chains[1],
                     if (period == "weibull")
                       "mean infectious period (its shape-th power)" else
                       "mean infectious period")
  if (!is.null(family$shape)) {
    slots$shape <- slot(family$shape, "infectious_cv", "lognormal",
                        cv_default, family$chains[2],
                        "infectious periods' coefficient of variation")
  }
  slots
}

# A native prior: a pair c(shape, rate) or prior_gamma().
as_native_prior <- function(x, arg) {
  if (inherits(x, "contagium_prior")) {
    if (x$family != "gamma") {
      stop_arg(arg, "takes a gamma prior (prior_gamma() or c(shape, rate)) ",
               "on the native scale, not ", format(x))
    }
    return(x)
  }
  pair <- check_prior_pair(x, arg)
  new_prior("gamma", c(shape = pair[1], rate = pair[2]))
}

as_interpretable_prior <- function(x, family, arg) {
  constructor <- c(gamma = "prior_gamma()",
                   inverse_gamma = "prior_inverse_gamma()",
                   lognormal = "prior_lognormal()")[[family]]
  if (!inherits(x, "contagium_prior") || x$family != family) {
    stop_arg(arg, "must be a prior from ", constructor, ", not ",
             if (inherits(x, "contagium_prior")) format(x) else
               paste0("a ", class(x)[1]))
  }
  x
}

# Resolves `priors` against the slots: every parameter's prior, where it
# came from, and the native constants and scale codes.
resolve_labelled_priors <- function(priors, slots) {
  if (is.list(priors) && !is.null(priors$theta)) {
    stop_arg("priors$theta", "applies to engine = \"ordered\" only: the ",
             "labelled engine gives the index case's infection time a flat ",
             "prior")
  }
  known <- unlist(lapply(slots, function(s) c(s$native, s$alternative)))
  if (is.null(priors)) priors <- list()
  if (!is.list(priors) || inherits(priors, "contagium_prior") ||
      (length(priors) && is.null(names(priors))) ||
      any(names(priors) == "")) {
    stop_arg("priors", "must be a named list of priors")
  }
  unknown <- setdiff(names(priors), known)
  if (length(unknown)) {
    stop_arg("priors", "has unknown element", if (length(unknown) > 1) "s",
             " ", paste0("'", unknown, "'", collapse = ", "), "; known: ",
             paste0("'", known, "'", collapse = ", "))
  }
  resolved <- lapply(slots, function(s) {
    native <- priors[[s$native]]
    alternative <- priors[[s$alternative]]
    if (!is.null(native) && !is.null(alternative)) {
      stop_arg("priors", "gives both `", s$native, "` and `", s$alternative,
               "`, two priors for one parameter; give one")
    }
    if (!is.null(native)) {
      return(list(name = s$native, prior = as_native_prior(
        native, paste0("priors$", s$native)), kind = 0L, source = "given"))
    }
    if (!is.null(alternative)) {
      return(list(name = s$alternative, prior = as_interpretable_prior(
        alternative, s$family, paste0("priors$", s$alternative)),
        kind = 1L, source = "given"))
    }
    list(name = s$alternative, prior = s$default, kind = 1L,
         source = "default")
  })
  for (key in c("latent_shape", "shape")) {
    r <- resolved[[key]]
    if (!is.null(r) && r$kind == 0L && r$prior$parameters[[1]] <= 0) {
      stop_arg(paste0("priors$", r$name), "must have a positive shape ",
               "(first element): the shape's prior density must be finite")
    }
  }
  list(slots = slots, resolved = resolved)
}

# The native constants (two per slot of `order`, unused slots c(1, 1)) and
# scale codes of a resolved prior set.
native_prior_constants <- function(set, order) {
  constants <- unlist(lapply(order, function(key) {
    r <- set$resolved[[key]]
    if (is.null(r)) c(1, 1) else unname(r$prior$parameters)
  }))
  kinds <- vapply(order, function(key) {
    r <- set$resolved[[key]]
    if (is.null(r)) 0L else r$kind
  }, 0L)
  list(constants = as.double(constants), kinds = unname(kinds))
}

# The priors as the user sees them, keyed by the name they were given
# under (what fit$priors has always held).
user_priors <- function(set) {
  out <- lapply(set$resolved, function(r) {
    if (r$kind == 0L) unname(r$prior$parameters) else r$prior
  })
  names(out) <- vapply(set$resolved, `[[`, "", "name")
  out
}

#' Priors of a fit
#'
#' Every prior of a fit on the scale it was stated on and on the scale
#' the sampler draws, and whether it is the engine's default or was
#' given. The defaults are listed in [priors].
#'
#' @param object A `contagium_fit`.
#' @param ... Ignored.
#' @return A data frame of class `prior_summary_contagium`, one row per
#'   parameter: `parameter` (the name it is stated under), `prior`,
#'   `source` (`"default"` or `"given"`), `variable` (the chain the
#'   sampler keeps) and `sampler_prior` (the prior there).
#' @examples
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 2000, chains = 2, seed = 1)
#' prior_summary(fit)
#' @export
prior_summary <- function(object, ...) {
  UseMethod("prior_summary")
}

#' @rdname prior_summary
#' @export
prior_summary.contagium_fit <- function(object, ...) {
  set <- object$prior_set
  if (is.null(set)) {
    # The ordered engine: gamma priors on its native parameters.
    priors <- object$priors
    rows <- lapply(names(priors), function(name) {
      value <- priors[[name]]
      text <- if (is.numeric(value) && length(value) == 2L && name != "theta")
        format(new_prior("gamma", value)) else
          paste(format(value), collapse = ", ")
      data.frame(parameter = name, prior = text, source = NA_character_,
                 variable = name, sampler_prior = text,
                 stringsAsFactors = FALSE)
    })
    table <- do.call(rbind, rows)
  } else {
    table <- do.call(rbind, lapply(names(set$resolved), function(key) {
      r <- set$resolved[[key]]
      s <- set$slots[[key]]
      data.frame(parameter = r$name, prior = format(r$prior),
                 source = r$source, variable = s$chain,
                 sampler_prior = sampler_prior_text(key, r, object),
                 stringsAsFactors = FALSE)
    }))
  }
  rownames(table) <- NULL
  structure(table, class = c("prior_summary_contagium", "data.frame"),
            engine = object$engine)
}

# How the sampler reads a prior: the same gamma for native priors, the
# gamma of the sampled rate given what it depends on otherwise.
sampler_prior_text <- function(key, r, fit) {
  p <- signif(r$prior$parameters, 4)
  if (r$kind == 0L) return(format(r$prior))
  if (startsWith(key, "layer_")) {
    layer <- sub("^layer_", "", key)
    return(sprintf("beta_%s ~ Gamma(%s, %s * %s * mean infectious period)",
                   layer, p[1], p[2],
                   signif(fit$groups$contacts[[layer]], 4)))
  }
  switch(key,
    beta = sprintf("beta ~ Gamma(%s, %s * %s * mean infectious period)",
                   p[1], p[2], fit$susceptibles),
    rate = switch(fit$period,
      exponential = sprintf("gamma ~ Gamma(%s, %s)", p[1], p[2]),
      gamma = sprintf("theta ~ Gamma(%s, %s / shape)", p[1], p[2]),
      weibull = sprintf("theta ~ Gamma(%s, (%s / Gamma(1 + 1/shape))^shape)",
                        p[1], p[2])),
    latent_rate = if (identical(fit$latent$family, "gamma"))
      sprintf("delta ~ Gamma(%s, %s / latent_shape)", p[1], p[2]) else
        sprintf("delta ~ Gamma(%s, %s)", p[1], p[2]),
    shape = , latent_shape = sprintf(
      "density of the shape through CV(shape) ~ LogNormal(%s, %s)", p[1],
      p[2]))
}

#' @rdname prior_summary
#' @param x A `prior_summary_contagium` table.
#' @export
print.prior_summary_contagium <- function(x, ...) {
  cat("Priors (", attr(x, "engine"), " engine)\n", sep = "")
  table <- as.data.frame(unclass(x), stringsAsFactors = FALSE)
  print(table, right = FALSE, row.names = FALSE)
  if (identical(attr(x, "engine"), "labelled")) {
    cat("Mean periods in the removals' time unit (days for dates);",
        "see ?priors.\n")
  }
  invisible(x)
}
