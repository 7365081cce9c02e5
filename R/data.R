#' The Abakaliki smallpox outbreak
#'
#' Removal days of the 30 cases of a smallpox outbreak in Abakaliki,
#' south-eastern Nigeria, in 1967, among 120 individuals of a closed
#' community of a religious group: one initial case and 119 susceptibles.
#' Days are counted from the first removal.
#'
#' @format A data frame with 30 rows, one per case in order of removal:
#' \describe{
#'   \item{case}{case number, 1 to 30}
#'   \item{removal_day}{day of removal (isolation) since the first removal}
#' }
#' Use `susceptibles = 119` with [sir_mcmc()].
#' @source Thompson, D. and Foege, W. (1968). Faith Tabernacle smallpox
#'   epidemic, Abakaliki, Nigeria. World Health Organization report
#'   WHO/SE/68.3. As analysed by Bailey, N. T. J. (1975), *The Mathematical
#'   Theory of Infectious Diseases and its Applications*, Griffin, London, and
#'   by O'Neill, P. D. and Roberts, G. O. (1999), Bayesian inference for
#'   partially observed stochastic epidemics, *Journal of the Royal
#'   Statistical Society A*, 162, 121--129.
#' @examples
#' head(abakaliki)
#' diff(abakaliki$removal_day)
"abakaliki"
