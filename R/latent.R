#' Latent-period models for SEIR epidemics
#'
#' Describe the latent period (from infection to the onset of
#' infectiousness) for [seir_mcmc()] and [simulate_seir()].
#'
#' * `latent_exponential()`: exponential latent periods whose rate
#'   \eqn{\delta}{delta} is unknown and estimated ([seir_mcmc()] only).
#' * `latent_exponential(mean = m)`: exponential latent periods with known
#'   mean `m` (rate `1 / m`); each case's latent period is still unknown.
#' * `latent_fixed(m)`: every latent period lasts exactly `m`, so each
#'   case's infection time is its onset of infectiousness minus `m`.
#' * `latent_gamma()`: gamma latent periods whose shape and rate are both
#'   unknown and estimated (the labelled engine of [seir_mcmc()]; priors
#'   `latent_shape` and `latent_rate` there); `latent_gamma(shape, rate)`
#'   gives known values, for [simulate_seir()] and [seir_loglik()]. The
#'   mean latent period is `shape / rate`.
#'
#' @param mean Known mean latent period, or `NULL` (the default) when the
#'   latent rate is to be estimated.
#' @param length Length of every latent period.
#' @param shape,rate Shape and rate of gamma latent periods: both `NULL`
#'   (the default, estimated) or both given.
#' @return An object of class `contagium_latent`.
#' @examples
#' latent_exponential()
#' latent_exponential(mean = 2)
#' latent_fixed(2)
#' latent_gamma()
#' latent_gamma(shape = 4, rate = 2)
#' @export
latent_exponential <- function(mean = NULL) {
  if (!is.null(mean)) mean <- check_positive(mean, "mean")
  structure(list(family = "exponential", mean = mean),
            class = "contagium_latent")
}

#' @rdname latent_exponential
#' @export
latent_fixed <- function(length) {
  structure(list(family = "fixed", mean = check_positive(length, "length")),
            class = "contagium_latent")
}

#' @rdname latent_exponential
#' @export
latent_gamma <- function(shape = NULL, rate = NULL) {
  if (is.null(shape) != is.null(rate)) {
    stop_arg(if (is.null(shape)) "shape" else "rate", "must be given with `",
             if (is.null(shape)) "rate" else "shape", "` (known gamma ",
             "latent periods) or both left NULL (estimated)")
  }
  if (!is.null(shape)) {
    shape <- check_positive(shape, "shape")
    rate <- check_positive(rate, "rate")
  }
  structure(list(family = "gamma", mean = if (!is.null(shape)) shape / rate,
                 shape = shape, rate = rate),
            class = "contagium_latent")
}

#' @export
format.contagium_latent <- function(x, ...) {
  if (x$family == "gamma") {
    if (is.null(x$mean)) return("gamma, shape and rate estimated")
    return(sprintf("gamma with shape %g and rate %g", x$shape, x$rate))
  }
  if (x$family == "fixed") {
    sprintf("fixed length %g", x$mean)
  } else if (is.null(x$mean)) {
    "exponential, rate estimated"
  } else {
    sprintf("exponential with known mean %g", x$mean)
  }
}

#' @export
print.contagium_latent <- function(x, ...) {
  cat("Latent periods:", format(x), "\n")
  invisible(x)
}

# The latent model from an argument: a contagium_latent object, or the
# string "exponential" for latent_exponential().
check_latent <- function(latent, arg = "latent") {
  if (is.character(latent) && length(latent) == 1L &&
      identical(latent, "exponential")) {
    return(latent_exponential())
  }
  if (!inherits(latent, "contagium_latent")) {
    stop_arg(arg, "must be latent_exponential(), latent_exponential(mean = ",
             "m), latent_fixed(m) or latent_gamma()")
  }
  # A hand-built object gets the checks of the constructors.
  family <- latent$family
  if (!is.character(family) || length(family) != 1L ||
      !family %in% c("exponential", "fixed", "gamma")) {
    stop_arg(arg, "has family ", format_value(family), "; it must be ",
             "\"exponential\", \"fixed\" or \"gamma\" (use ",
             "latent_exponential(), latent_fixed() or latent_gamma())")
  }
  mean <- latent$mean
  # Estimated distributions (exponential or gamma) carry no mean.
  if (!(is.null(mean) && family != "fixed") &&
      (!is.numeric(mean) || length(mean) != 1L || is.na(mean) ||
       !is.finite(mean) || mean <= 0)) {
    stop_arg(arg, "has ", if (family == "fixed") "length " else "mean ",
             format_value(mean), "; it must be a single positive number")
  }
  if (family == "gamma" && !is.null(mean)) {
    check_positive(latent$shape, paste0(arg, "$shape"))
    check_positive(latent$rate, paste0(arg, "$rate"))
  }
  latent
}

format_value <- function(x) {
  if (is.null(x)) return("NULL")
  paste0(deparse(x, width.cutoff = 50L)[1],
         if (length(deparse(x)) > 1) " ..." else "")
}
