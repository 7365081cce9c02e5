#' Seed the generator of adaptive rejection Metropolis sampling
#'
#' The shape updates by adaptive rejection Metropolis sampling (ARMS) take
#' their uniform random numbers from a small generator of the package's own,
#' not from R's, so \code{\link{set.seed}()} does not fix them.
#' \code{arms_seed()} sets that generator's state; together with
#' \code{set.seed()} it makes runs that use ARMS reproducible.
#'
#' The generator is the linear congruential generator long used for portable
#' \code{rand()}: the 32-bit state moves to
#' \eqn{s \cdot 1103515245 + 12345}{s * 1103515245 + 12345} modulo
#' \eqn{2^{32}}{2^32} and each step yields the 15-bit integer
#' \eqn{k = \lfloor s / 65536 \rfloor \bmod 32768}{k = floor(s / 65536) mod 32768}
#' of the new state \eqn{s}{s}, turned into the uniform
#' \eqn{(k + 0.5) / 32768}{(k + 0.5) / 32768}. When the package's library is
#' loaded the state is 1, so every fresh R session starts as after
#' \code{arms_seed(1)}. The generator is shared by all ARMS calls of the
#' session.
#'
#' @param seed A single whole number in R's integer range (as for
#'   \code{set.seed()}); the state becomes \code{seed} modulo
#'   \eqn{2^{32}}{2^32}.
#' @return \code{NULL}, invisibly.
#' @examples
#' arms_seed(2024)
#' @export
arms_seed <- function(seed) {
  seed <- check_whole(seed, "seed", min = -.Machine$integer.max)
  .Call(C_arms_seed_set, seed)
  invisible(NULL)
}
