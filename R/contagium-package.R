#' contagium: Bayesian inference for epidemics seen through removal times
#'
#' MCMC samplers for the general stochastic epidemic observed only through
#' the removal times of its cases. The unobserved infection times are sampled
#' with the parameters. Start with [sir_mcmc()] on the [abakaliki] data, check
#' priors and samplers on simulated outbreaks from [simulate_sir()], and
#' evaluate likelihoods of complete histories with [sir_loglik()].
#'
#' Random numbers come from R's generator, so results follow [set.seed()],
#' with one exception: the uniforms of adaptive rejection Metropolis
#' sampling (ARMS, the shape update of
#' `sir_mcmc(engine = "ordered", shape_sampler = "arms")`) come from the package's own generator, which starts from a fixed state in
#' every session and is seeded with [arms_seed()] or `sir_mcmc(seed = )`.
#'
#' @references O'Neill, P. D. and Roberts, G. O. (1999). Bayesian inference
#'   for partially observed stochastic epidemics. *Journal of the Royal
#'   Statistical Society A*, 162, 121--129.
#' @keywords internal
#' @useDynLib contagium, .registration = TRUE, .fixes = "C_"
"_PACKAGE"

#' @importFrom coda as.mcmc
#' @export
coda::as.mcmc
