# The families of infectious and latent periods, named once for every
# layer: the code the native engines read, the chains a fit reports, the
# names `init`, `priors` and a fit's `final_state` give the period's
# parameters, and the mean period behind R0. Engines, priors and results
# read these tables rather than spelling the names out again.

period_families <- list(
  exponential = list(
    code = 0L,
    chains = "gamma",
    rate = "removal_rate",
    shape = NULL,
    mean_period = function(draws) 1 / draws[, "gamma"]
  ),
  gamma = list(
    code = 1L,
    chains = c("theta", "shape"),
    rate = "infectious_scale",
    shape = "infectious_shape",
    mean_period = function(draws) draws[, "shape"] / draws[, "theta"]
  ),
  weibull = list(
    code = 2L,
    chains = c("theta", "shape"),
    rate = "infectious_scale",
    shape = "infectious_shape",
    mean_period = function(draws) {
      a <- draws[, "shape"]
      gamma(1 + 1 / a) * draws[, "theta"]^(-1 / a)
    }
  )
)

# Latent periods: estimated rate "delta" (and "latent_shape" for gamma
# periods), under the `init` and `priors` names `latent_rate` and
# `latent_shape`.
latent_families <- list(
  exponential = list(code = 0L),
  gamma = list(code = 1L),
  fixed = list(code = 3L)
)

period_choices <- names(period_families)

period_family <- function(period) period_families[[period]]

latent_family <- function(family) latent_families[[family]]

gamma_mean_period <- period_families$gamma$mean_period
weibull_mean_period <- period_families$weibull$mean_period

# The names of a period's parameters in `init`, `priors` and
# `final_state`, in the order of its chains after beta.
period_parameter_names <- function(period) {
  family <- period_family(period)
  c(family$rate, family$shape)
}

# A labelled fit's chains: its names for the user, the native result's
# names for the same draws ("rate" and "shape" of the period, whatever
# its family).
labelled_period_chains <- function(period) {
  chains <- period_family(period)$chains
  stats::setNames(c("rate", "shape")[seq_along(chains)], chains)
}
