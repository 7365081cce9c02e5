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

#' The Hagelloch measles outbreak of 1861
#'
#' The 188 children who caught measles in the village of Hagelloch, near
#' Tübingen in southern Germany, between October 1861 and January 1862, with
#' the times of their prodromes (first symptoms), rash and, for 12 of them,
#' death. Rows are in order of removal.
#'
#' A child's removal (the end of its infectious period) is not observed. As
#' in Neal and Roberts (2004), it is taken to be three days after the
#' appearance of the rash, or the time of death if that is earlier:
#' `removal_day = min(death_day, rash_day + 3)`. Measles spreads from about
#' a day before the prodromes to about three or four days after the rash
#' appears, by which time a child is ill enough to be kept at home.
#'
#' Times are in days since 30 October 1861 (0.5 is noon of that day). The
#' records give days only; the times were jittered uniformly within their
#' day, as they are in the \pkg{surveillance} package, so that no two
#' removals tie. Nearly every child of the village caught measles, and the
#' analyses of these data take the 188 children as the whole susceptible
#' population: one initial case and `susceptibles = 187`.
#'
#' @format A data frame with 188 rows, one per child in order of removal:
#' \describe{
#'   \item{case}{case number in order of removal, 1 to 188}
#'   \item{patient}{patient number in the original records}
#'   \item{family, house}{family and house numbers}
#'   \item{age}{age in years}
#'   \item{sex}{`"male"` or `"female"` (one child unrecorded, `NA`)}
#'   \item{class}{school class: `"preschool"`, `"1st class"` or
#'     `"2nd class"`}
#'   \item{prodrome_day, rash_day, death_day}{times of the prodromes, of
#'     the rash and of death (`NA` for the children who survived)}
#'   \item{removal_day}{time of removal, as above: the data for
#'     [sir_mcmc()] and [seir_mcmc()]}
#'   \item{prodrome_date, rash_date}{the recorded dates of prodromes and
#'     rash, as `Date`}
#'   \item{source}{patient number of the child named as the source of the
#'     infection in the records, `NA` where none is named}
#' }
#' @source Pfeilsticker, A. (1863). *Beiträge zur Pathologie der Masern mit
#'   besonderer Berücksichtigung der statistischen Verhältnisse*. M.D.
#'   thesis, Eberhard-Karls-Universität Tübingen. Re-analysed by Oesterle, H.
#'   (1992), *Statistische Reanalyse einer Masernepidemie 1861 in
#'   Hagelloch*, M.D. thesis, Eberhard-Karls-Universität Tübingen. Taken
#'   from `hagelloch.df` in the \pkg{surveillance} package (Meyer, S.,
#'   Held, L. and Höhle, M. (2017). Spatio-temporal analysis of epidemic
#'   phenomena using the R package surveillance. *Journal of Statistical
#'   Software*, 77(11), 1--55) by the script `data-raw/hagelloch.R` of this
#'   package's sources.
#' @references Neal, P. J. and Roberts, G. O. (2004). Statistical inference
#'   and model selection for the 1861 Hagelloch measles epidemic.
#'   *Biostatistics*, 5, 249--261.
#' @examples
#' head(hagelloch[, c("case", "age", "prodrome_day", "rash_day",
#'                    "removal_day")])
#' # Prodromes to removal: the observed part of each infectious period
#' summary(hagelloch$removal_day - hagelloch$prodrome_day)
"hagelloch"
