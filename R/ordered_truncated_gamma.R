#' Draws from a truncated gamma distribution
#'
#' Random draws from the gamma distribution with shape `shape` and rate
#' `rate` restricted to one side of `at`: to \eqn{(0, at]}{(0, at]}
#' (`side = "below"`) or to \eqn{[at, \infty)}{[at, Inf)} (`side = "above"`).
#'
#' The draws are exact. On the rescaled variable \eqn{y = x / at}{y = x / at}
#' each is a candidate from a finite mixture, whose weights come from a
#' series expansion of the density, accepted with the ratio of the truncated
#' density to the mixture (Philippe, 1997): beta components below the
#' truncation point, shifted gamma components above it, and a shifted
#' exponential above it for shapes below 1. Where such a mixture would need
#' more than 100000 components (`rate * at` or `shape` above about 1e5), or
#' where its acceptance rate would fall below 1 in 1000 (shape below 1 with
#' a tiny `rate * at`, above the truncation point), the draw inverts the
#' truncated distribution function on the log scale instead. Where
#' `rate * at` is so small next to the shape that the rescaled draws would
#' not fit in a double (the truncation point far in the lower tail), the
#' draws above `at` are untruncated gamma draws kept when they reach `at`,
#' which almost all do; a `rate` so small that the draws themselves exceed
#' the largest double is an error naming it. Where inversion fails for a
#' shape above the tables and a `rate * at` far above the shape, the draw
#' is one plus a shifted exponential candidate, accepted with the ratio of
#' the densities.
#'
#' Random numbers come from R's generator, so results follow [set.seed()].
#' As with [rgamma()], shapes below about 0.02 give some draws below the
#' smallest positive double, which are returned as 0.
#'
#' @param n Number of draws, a whole number >= 0, whose 8 bytes each stay
#'   within `getOption("contagium.max_chain_memory", 8e9)`.
#' @param shape Shape of the gamma distribution, a positive number.
#' @param rate Rate of the gamma distribution: >= 0 for `side = "below"`
#'   (0 gives the density proportional to \eqn{x^{shape - 1}}{x^(shape - 1)}
#'   on \eqn{(0, at]}{(0, at]}), > 0 for `side = "above"`.
#' @param at Truncation point, a positive number.
#' @param side `"below"` for draws in \eqn{(0, at]}{(0, at]}, `"above"` for
#'   draws of at least `at`.
#' @return A numeric vector of `n` draws.
#' @references Philippe, A. (1997). Simulation of right and left truncated
#'   gamma distributions by mixtures. *Statistics and Computing*, 7,
#'   173--181.
#' @examples
#' set.seed(1)
#' rgamma_truncated(5, shape = 2, rate = 1, at = 1)
#' rgamma_truncated(5, shape = 0.5, rate = 3, at = 2, side = "above")
#' @export
rgamma_truncated <- function(n, shape, rate, at,
                             side = c("below", "above")) {
  side <- match_choice(side, c("below", "above"), "side")
  n <- check_whole(n, "n", min = 0)
  shape <- check_positive(shape, "shape")
  rate <- if (side == "below") {
    check_nonnegative(rate, "rate")
  } else {
    check_positive(rate, "rate")
  }
  at <- check_positive(at, "at")
  check_result_memory(8 * n, "n", n, "draws")
  if (side == "below") {
    .Call(C_gammaRight, n, shape, rate, at)
  } else {
    tryCatch(.Call(C_gammaLeft, n, shape, rate, at), error = function(e) {
      if (!grepl("beyond the largest double", conditionMessage(e))) stop(e)
      stop_arg("rate", "(", rate, ") with `shape` ", shape, " puts the ",
               "draws above `at` beyond the largest double")
    })
  }
}
