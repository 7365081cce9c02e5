#' Fit an SIR epidemic model to removal times by MCMC
#'
#' Draws from the posterior distribution of the infection rate, the
#' infectious-period parameters and the unobserved infection times of a
#' general stochastic epidemic observed only through the removal times of its
#' cases (O'Neill and Roberts, 1999). New infections occur at rate
#' \eqn{\beta S I}{beta S I}. Infectious periods are
#' * `period = "exponential"` (the Markov model): exponential with rate
#'   \eqn{\gamma}{gamma}; chains `beta` and `gamma`;
#' * `period = "gamma"`: gamma with shape \eqn{a} and rate
#'   \eqn{\theta}{theta} (mean \eqn{a / \theta}{a / theta}); chains `beta`,
#'   `theta` and `shape`;
#' * `period = "weibull"`: Weibull with shape \eqn{a} and survival function
#'   \eqn{\exp(-\theta d^a)}{exp(-theta d^a)} (mean
#'   \eqn{\Gamma(1 + 1/a) \theta^{-1/a}}{gamma(1 + 1/a) theta^(-1/a)});
#'   chains `beta`, `theta` and `shape`.
#'
#' The parameters `rate` and `shape` of [simulate_sir()] are \eqn{\theta}{theta}
#' and \eqn{a} here.
#'
#' @section Engines:
#' `engine = "labelled"` (the default) keeps each case's infection tied to
#' its own removal: infection times are not ordered like the removals, and
#' the only constraints are those of a real epidemic (each case infected
#' before its removal, every infection but the earliest finding an
#' infective; the earliest, the index case, has a flat prior on its time).
#' An iteration (a sweep) draws the period's rate from its gamma full
#' conditional and the shape by slice sampling within \[0.01, 100\] (with
#' the rate integrated out), tries a joint move of the shape, the rate and
#' all periods at fixed period quantiles (gamma and Weibull) and a joint
#' move of \eqn{\beta}{beta}, the rate and the time scale of all periods,
#' then proposes each case's infectious period afresh from the current
#' period distribution (an independence proposal, accepted by the ratio of
#' the infection terms with \eqn{\beta}{beta} integrated out under its
#' gamma prior; with `move_fraction` below 1, that fraction of the cases
#' chosen at random), and last draws \eqn{\beta}{beta} from its gamma full
#' conditional. In outbreaks of 3000 cases or more, each case's infector is
#' drawn beside the times (uniformly among the infectives at its infection,
#' its distribution given the times) and redrawn with the moved case, so a
#' move weighs only the moved case's number of possible infectors at the
#' new and the old time, its infectees' order and the pressure: it costs
#' \eqn{O(\log n)}{O(log n)} however far the time moves, but a case cannot
#' pass the cases it infected, so a sweep mixes less. In smaller outbreaks
#' the infectors are summed out. `options(contagium.infector_moves = TRUE)`
#' (or `FALSE`) forces the choice; `NA`, the default, leaves it to the
#' size. Both target the same posterior.
#' Runs start from a random possible history unless `init$infection_times`
#' gives one. `iterations`, `burn_in` and `thin` count sweeps and default
#' to 11000, 1000 and 1. The steps of the joint scale and shape moves are
#' tuned during burn-in (towards 44% and 30% of the tries accepted,
#' starting shorter in outbreaks of more than 200 cases) and then held, so
#' the kept sweeps are a Markov chain; `update()` continues with them.
#'
#' `engine = "ordered"` runs the samplers described below, infection times
#' kept in the order of the removals; their run lengths default to 100000,
#' 10000 and 10. With gamma or Weibull periods that ordering pairs
#' infections with removals first in, first out, which biases the shape;
#' see `tools/studies/calibration/` for the calibration of both engines.
#'
#' The rest of this section describes the ordered engine.
#' Each iteration draws \eqn{\beta}{beta} and the period's rate
#' (\eqn{\gamma}{gamma} or \eqn{\theta}{theta}) from their gamma full
#' conditionals, updates the shape \eqn{a} (gamma and Weibull periods), and
#' moves one infection time by a Metropolis-Hastings step. With exponential periods the moved case is
#' one of cases 2 to n and the first infection time is then redrawn from its
#' exponential full conditional; with gamma periods likewise, the first
#' infection time being redrawn from its gamma full conditional; with
#' Weibull periods any case can be moved, the first included, and there is
#' no direct draw.
#'
#' The shape is updated by `shape_sampler`:
#' * `"slice"`: slice sampling within \[0.01, 100\] (native samplers
#'   `gammaMH_SIR`, `weibullMH_SIR`); the starting shape must lie in that
#'   interval;
#' * `"arms"`: adaptive rejection sampling (ARMS, without its Metropolis
#'   step) within \[\eqn{2^{-52}}{2^-52}, 10\] (`gammaMH_SIRars`,
#'   `weibullMH_SIRars`); any positive starting shape is replaced by a draw
#'   at the first iteration, and no shape exceeds 10. If a draw fails (a
#'   shape density that is not log-concave), the shape becomes the last
#'   completed draw, or 1 before any. The uniforms of ARMS come from the
#'   package's own generator, which [set.seed()] does not fix: use `seed`
#'   or [arms_seed()]. With gamma periods the first infection time is
#'   redrawn counted back from the second infection time (rather than from
#'   the first removal), and a case removed at the first removal time is
#'   moved between its neighbours' infection times like any other case.
#'
#' Times are shifted so that the first removal is at time 0 before the
#' sampler runs, and shifted back in the result. Infection times are kept in
#' the order of the removal times: case j is infected after case j - 1.
#' A case removed at the first removal time (the first case under Weibull
#' periods, and under gamma periods with slice sampling any later case
#' removed at that same time) is proposed between an earliest time and the
#' next case's infection time; the earliest time is one span of the removal times (at least one
#' time unit) before the earliest starting infection time.
#'
#' @section Structured transmission:
#' With `groups`, a susceptible is infected at rate
#' \eqn{\beta I(t) + \sum_l \beta_l I_l(t)}{beta I(t) + sum_l beta_l
#' I_l(t)}: \eqn{I(t)}{I(t)} infectives anywhere in the community and
#' \eqn{I_l(t)}{I_l(t)} infectives sharing its group in layer \eqn{l}
#' (its household, its school class, ...), each layer with its own rate.
#' Without groups this is the model above. The individuals who were
#' never infected count through their groups; give them either
#' * as one row per individual: `removals` holds `NA` for those never
#'   infected and every layer one label per row (`susceptibles` may then
#'   be left out), or
#' * for a single layer, as `susceptibles`: the number of never-infected
#'   individuals of each group, a vector named by group.
#'
#' A layer whose groups are all of one individual, or that puts everyone
#' in one group, is refused (the second is the community itself); an
#' individual who belongs to no group of a layer (a preschool child in a
#' layer of school classes) is given a group of its own. The chains are
#' `beta` (the community's rate), `beta_<layer>` for each layer and the
#' period's parameters, and `share_community`, `share_<layer>`: the
#' expected share of the infections after the first that each layer
#' caused, given the history and the rates. Each layer's reproduction
#' number `R_<layer>` is its rate times its contacts (the mean number of
#' others in an individual's group, \eqn{S}{S} for the community) times
#' the mean infectious period, and `R0` is their sum. Every rate has a
#' gamma prior on its reproduction number, by default `prior_gamma(1,
#' 0.5)` (mean 2; `R0` for the community, `R0_<layer>` for the layers),
#' or on the rate itself (`infection_rate`, `infection_rate_<layer>`).
#' An iteration draws the period's parameters, tries a joint move of the
#' time scale of all periods and every rate, moves each case's infection
#' time by an independence proposal of its period (accepted on the
#' change of the layered likelihood at the current rates), attributes
#' each infection to a layer in proportion to its share of the hazard
#' and draws every rate from its gamma full conditional given those
#' sources. A move costs time in proportion to the infections it passes
#' and the sizes of the moved case's groups. `groups` needs the labelled
#' engine and `move_fraction = 1`. [seir_mcmc()] takes `groups` too: there
#' a case is infectious in its layers from the end of its latent period,
#' each case's two periods (and, unless the latent period is fixed, its
#' latent period alone) are proposed afresh, the joint scale move scales
#' the infectious periods with the latent periods held, and a move is
#' scored against every other case, so a sweep costs time in proportion
#' to the square of the cases.
#'
#' @section Data that cannot inform the model:
#' The samplers give a posterior for any data, but parts of it come from
#' the priors alone when the data cannot speak to them, and the summary
#' does not show which. A warning names what is not identified:
#' * all removals at one time: nothing sets the time scale of the
#'   epidemic, so the length of the infectious period, beta and R0 follow
#'   the priors (`sir_mcmc(rep(3, 10), 119)` would otherwise report an R0
#'   near 9 with confidence);
#' * an outbreak of fewer than 20 cases that infected nearly its whole
#'   population (at most one individual, or a tenth of them, escaped): the
#'   final size bounds R0 from below but not from above.
#'
#' A single removal is refused: with one case no infection is observed.
#' Ordinary outbreaks (Abakaliki, Hagelloch, simulated outbreaks of 20 or
#' more cases) give no such warning.
#'
#' @section Default bounds:
#' With infection times ordered like the removals, case j (j >= 2) can only
#' be infected while an earlier case is still infectious. The last of cases
#' 1 to j - 1 to be removed is case j - 1, so infection j must come before
#' the removal of case j - 1; by default `infected_before` is that removal
#' time, and the sampler never visits an impossible history. The first
#' case's bound is its own removal time.
#'
#' @param removals Removal times of the cases (for example days since the
#'   start of observation), in any order: a numeric vector, a `Date` or
#'   `POSIXct` vector (counted in days), or a data frame with a column of
#'   them named by `removal_column`. The times are sorted for the sampler;
#'   results per case (mean infection times, ends of latency) come back in
#'   the order and units given here, dates for dates. Per-case inputs
#'   (`infected_before`, the times in `init`) are given in the same order
#'   and units.
#' @param removal_column The column of `removals` holding the removal times
#'   when `removals` is a data frame.
#' @param susceptibles Number of individuals susceptible at the start, not
#'   counting the initial case (119 for [abakaliki]).
#' @param period Distribution of the infectious period: `"exponential"`,
#'   `"gamma"` or `"weibull"`.
#' @param shape_sampler How the shape of gamma and Weibull periods is
#'   updated: `"slice"` (slice sampling, the default) or `"arms"` (adaptive
#'   rejection sampling); see Details. Only `"slice"` is accepted with
#'   exponential periods, which have no shape.
#' @param engine `"labelled"` (the default) or `"ordered"`; see the section
#'   on engines.
#' @param iterations,burn_in,thin Number of MCMC iterations in each chain
#'   (sweeps for the labelled engine), how many of the first ones to
#'   discard, and keep every `thin`-th of the rest: each chain keeps
#'   `floor((iterations - burn_in) / thin)` draws. `NULL` takes the
#'   engine's default: for the labelled engine 11000 sweeps, a burn-in of
#'   1000 and thin 1; for the ordered engine 100000 iterations, a burn-in
#'   of 10000 and thin 10. A shorter run given without `burn_in` burns in
#'   a tenth of its iterations when that is less than the default.
#'   `iterations` is at most `.Machine$integer.max`; runs whose kept draws,
#'   over all `chains` and with the times `keep_times` keeps, would need
#'   more memory than `getOption("contagium.max_chain_memory", 8e9)` bytes
#'   are refused before any chain starts, the error naming `keep_times`
#'   when the times alone push the run over, otherwise `chains`. Removal
#'   times whose span, times the population and the number of cases, would
#'   overflow a double are refused too: give them in larger units.
#' @param priors Named list of priors. The labelled engine states them on
#'   interpretable scales, with weakly informative defaults for times in
#'   days (see [priors] and [prior_summary()]): `R0`
#'   (`prior_gamma(2, 0.4)`), `infectious_mean`
#'   (`prior_inverse_gamma(1.5, 4)`) and, for gamma and Weibull periods,
#'   `infectious_cv` (`prior_lognormal(log(0.5), 0.6)`); each may instead
#'   be given on the native scale below (a gamma prior `c(shape, rate)` or
#'   [prior_gamma()]), not `theta` (its index case has a flat prior). The
#'   ordered engine takes the native priors below, each a pair
#'   `c(shape, rate)` of non-negative numbers, with these defaults:
#'   * For every period: `infection_rate` for \eqn{\beta}{beta} (default
#'     `c(0.001, 0.001)`).
#'   * Exponential: `removal_rate` for \eqn{\gamma}{gamma} (default
#'     `c(0.001, 0.001)`) and `theta`, a non-negative number added to the
#'     rate of the exponential draw of the first infection time (default 0).
#'   * Gamma and Weibull: `infectious_scale` for \eqn{\theta}{theta}
#'     (default `c(0.001, 0.001)`) and `infectious_shape` for the shape
#'     \eqn{a} (default `c(1, 0.001)`, nearly flat on \[0.01, 100\]).
#'   * Gamma only: `theta`, a pair \eqn{(a_0, b_0)}{(a_0, b_0)}: a gamma
#'     prior, `c(shape, rate)`, on the time from the first infection to the
#'     first removal, which with the first case's own period gives the gamma
#'     full conditional of that time (shape \eqn{a + a_0 - 1}{a + a_0 - 1}).
#'     Default `c(1, 0)`, a flat prior; its shape must exceed 0.99 (slice
#'     sampling) or be at least 1 (ARMS, whose shapes go down to
#'     \eqn{2^{-52}}{2^-52}) so that \eqn{a + a_0 > 1}{a + a_0 > 1} for every
#'     shape the sampler visits.
#' @param init Named list of starting values: `infection_rate`,
#'   `infection_times` (one per case, ascending, each before its own removal
#'   and its `infected_before` bound, forming a history in which every
#'   infection after the first finds an infective), and for exponential
#'   periods `removal_rate`, for gamma and Weibull periods
#'   `infectious_scale` (\eqn{\theta}{theta}) and `infectious_shape` (the
#'   shape: within \[0.01, 100\] for slice sampling, any positive number
#'   for ARMS). By default the infection times are placed
#'   between the bounds, the shape is 1, the period's rate gives the mean
#'   starting infectious period, and \eqn{\beta}{beta} is one over that
#'   mean times the number of susceptibles. With the labelled engine the
#'   infection times are those of the cases in the order of `removals`, in
#'   any time order, each strictly before its own removal, forming a
#'   possible history; by default they are drawn at random (periods spread
#'   around a random fraction of the removals' span) and \eqn{\beta}{beta}
#'   is its maximum-likelihood value for them.
#'   The labelled engine also takes an unnamed list of such lists, one per
#'   chain, as the `final_state` of a fit with several chains holds them.
#' @param infected_before Upper bounds of the infection times, one per case;
#'   see the section on default bounds. Ordered engine only.
#' @param update_infection_times If `FALSE`, the infection times stay at
#'   their starting values and only the rates are sampled.
#' @param groups `NULL` (the default: homogeneous mixing) or the layers of
#'   groups through which infection also spreads: a data frame, or a named
#'   list of vectors or factors, one per layer (for example
#'   `hagelloch[c("house", "class")]`), each giving every individual's
#'   group; see the section on structured transmission. Labelled engine
#'   only.
#' @param verbose If `TRUE`, print progress marks while each chain runs
#'   (a dot every hundredth of its iterations, the count every tenth) and,
#'   when it ends, a table of the cases' mean infection times beside their
#'   removal times, one row per case in the order of the removals,
#'   numbered from 0. The ordered samplers print the times shifted so that
#'   the first removal is at 0; the labelled engine in the removals' own
#'   time (days for dates). In parallel backends the output of each chain
#'   appears when the chain ends.
#' @param seed `NULL` (the default) or a single whole number that fixes
#'   the run: the same `seed` gives the same draws, on any backend. With one
#'   chain it calls `set.seed(seed)` and `arms_seed(seed)` just before the
#'   sampler runs; with several it derives one L'Ecuyer-CMRG random-number
#'   stream per chain from it (see the section on several chains). With
#'   `NULL`, one chain draws from R's generator as it stands and several
#'   derive their streams from a number drawn from it, so that
#'   [set.seed()] before the call fixes them too.
#' @param chains Number of independent chains (default 4). Each chain
#'   starts from its own random starting history and rates, drawn within
#'   its own random-number stream, so that chains that have not converged
#'   disagree and R-hat can show it. A single chain starts from the default
#'   history described under `init`.
#' @section Several chains and parallel backends:
#' The chains run through the \pkg{future} framework
#' ([future.apply::future_lapply()]): the backend is the one chosen with
#' [future::plan()], sequential by default. For example
#' * `future::plan(future::sequential)`: one after the other in this
#'   session (the default);
#' * `future::plan(future::multisession, workers = 4)`: in parallel in
#'   background R sessions on this machine;
#' * `future::plan(future::cluster, workers = c("node1", "node2"))`: on
#'   other machines reachable by SSH that have \pkg{contagium} installed;
#' * `future::plan(future.batchtools::batchtools_slurm)`: as jobs of an
#'   HPC scheduler (Slurm here; other schedulers likewise) through the
#'   \pkg{future.batchtools} package.
#'
#' Chain k draws from the k-th L'Ecuyer-CMRG stream derived from `seed`,
#' and seeds the package's ARMS generator (see [arms_seed()]) from that
#' stream, so the same `seed` gives identical chains whatever the backend
#' and the number of workers. After the chains, the chains' convergence is
#' checked (see [summary.contagium_fit()]): a warning names every
#' parameter, and R0, whose rank-normalised split R-hat exceeds 1.01 or
#' whose bulk effective sample size is below 400.
#' `options(contagium.check_convergence = FALSE)` turns that warning off,
#' for studies that run many short fits on purpose.
#'
#' Progress is reported through the \pkg{progressr} package, within each
#' chain with the labelled engine (every tenth of a second or so) and once
#' per finished chain with the ordered engine, and is silent unless the
#' user asks for it, for example with
#' `progressr::with_progress(fit <- sir_mcmc(...))` or
#' `progressr::handlers(global = TRUE)`. The labelled engine answers a user
#' interrupt (Ctrl-C, SIGINT) within a fraction of a second, with R's own
#' interrupt, which `tryCatch(..., interrupt = )` catches. When a run stops early (an error
#' in a chain, or the user interrupts), chains still running in worker
#' sessions on this machine are stopped: those sessions are ended and the
#' plan's workers started afresh, so the plan stays usable. Chains running
#' on other machines go on to their end, unread.
#' @param keep_times If `TRUE` (labelled engine), keep the infection times
#'   of every kept draw in `infection_draws` (see Value), for
#'   [epidemic_curve()]; `FALSE` keeps none. They take 8 bytes per case
#'   and kept draw (16 for SEIR fits, which keep the ends of latency too):
#'   four chains of 10000 draws of 30 cases take 9.6 MB. `NULL`, the
#'   default, keeps them all when they take at most 50 MB, as for
#'   Abakaliki with the default run; for large outbreaks or long runs it
#'   keeps those of every k-th kept draw, k the smallest that stays within
#'   50 MB (`fit$times_every` is k), and says so in a message. The bound
#'   is `getOption("contagium.kept_times_bound")` bytes, 50 MB unless
#'   set.
#' @param move_fraction Fraction of the cases whose infection time the
#'   labelled engine proposes to move in each iteration: 1 (the default)
#'   moves every case in turn, less moves that many cases chosen at random.
#' @param observed_until `NULL` (the default) fits a complete outbreak:
#'   every case infected has been removed by the last removal. For an
#'   outbreak still under way, the time observation ended, in the units of
#'   `removals` (a number, or a `Date` or `POSIXct` for removals given as
#'   such), at or after every removal in the data: the likelihood then
#'   covers the infections before it, the infection pressure up to it, the
#'   infectious periods of the removed cases and, for the cases infected
#'   and not yet removed, the probability that their periods last beyond
#'   it. Those cases are part of the sampled state (labelled engine):
#'   their number is the variable `unremoved` of the draws, added and
#'   deleted by reversible-jump moves, and the infection times of each
#'   kept draw are `unremoved_draws`, a list with one vector per draw (in
#'   days, like `infection_draws`). [forecast()][forecast.contagium_fit()]
#'   simulates onward from them. An end before a removal is an error; one
#'   more than three times the longest gap between removals after the
#'   last removal warns that the outbreak is probably over.
#' @inheritParams line_list
#' @return An object of class `contagium_fit`: a list with the chains
#'   (`chains`: for one chain a [coda::mcmc()] object with one column per
#'   parameter, for several a [coda::mcmc.list()] of them), the
#'   log-likelihood of each kept draw (`log_likelihood`: a vector, or a
#'   matrix with one column per chain), the mean infection time of each case
#'   over all chains (`infection_times`, in the order and units of
#'   `removals`), the number and rate of accepted infection-time moves in
#'   each chain (`accepted`, `acceptance_rate`), the data (`removals` as
#'   given), the run settings and the raw native result of each chain
#'   (`native`: one result, or a list of them). Convert it with
#'   [as_draws_df.contagium_fit()] or [as.mcmc.list.contagium_fit()].
#'   Labelled runs also hold `engine`, `final_state` (the last infection
#'   times and parameters of each chain, under the names `init` takes, so
#'   that a chain can be continued through `init`; [update()][update.contagium_fit()]
#'   continues every chain with its own random stream) and, with `keep_times = TRUE`, `infection_draws`: the infection times
#'   of every kept draw, a matrix with one row per draw (the chains one
#'   after the other) and one column per case, in the order and time units
#'   (days for dates) of `removals`. Fits with `observed_until` also
#'   hold it (`observed_until`, in days) and `unremoved_draws`, and their
#'   `final_state` the unremoved cases' infection times
#'   (`unremoved_times`, which `init` takes too).
#' @seealso [summary.contagium_fit()], [plot.contagium_fit()],
#'   [simulate_sir()], [sir_loglik()].
#' @references O'Neill, P. D. and Roberts, G. O. (1999). Bayesian inference
#'   for partially observed stochastic epidemics. *Journal of the Royal
#'   Statistical Society A*, 162, 121--129.
#' @examples
#' # Four chains; summary() shows R-hat and effective sample sizes
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 10000, seed = 1)
#' summary(fit)
#'
#' # The same chains in parallel, in two background sessions
#' \donttest{
#' future::plan(future::multisession, workers = 2)
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 10000, seed = 1)
#' future::plan(future::sequential)
#' }
#'
#' # Removal dates, in any order
#' dates <- as.Date("1967-01-10") + abakaliki$removal_day
#' fit <- sir_mcmc(rev(dates), 119, iterations = 10000, chains = 2,
#'                 seed = 1)
#' head(fit$infection_times)
#'
#' # Short runs keep these examples to seconds; where a run is too short for
#' # its model, the fit warns that the chains need longer runs, as it should.
#'
#' # Gamma infectious periods on a simulated outbreak
#' set.seed(5)
#' epi <- simulate_sir(150, beta = 0.01, period = "gamma", rate = 1,
#'                     shape = 2, min_cases = 40)
#' fit <- sir_mcmc(epi$removal_times, susceptibles = 150, period = "gamma",
#'                 iterations = 3000, chains = 2, seed = 7)
#' summary(fit)
#'
#' # Infection times of every draw, for incidence curves with intervals
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 2000, burn_in = 500, keep_times = TRUE)
#' dim(fit$infection_draws)
#' plot(fit, which = "curve")
#'
#' # Households and school classes besides the community (Hagelloch);
#' # preschool children belong to no class, each a group of its own
#' h <- hagelloch
#' class <- ifelse(h$class == "preschool", paste0("home", h$case), h$class)
#' fit <- sir_mcmc(h$removal_day, susceptibles = 187,
#'                 groups = data.frame(house = h$house, class = class),
#'                 iterations = 2000, chains = 2, seed = 1)
#' summary(fit, variable = c("R_community", "R_house", "R_class",
#'                           "share_house", "share_class"))
#'
#' # The ordered engine, one chain with the shape drawn by ARMS, reproducibly
#' fit <- sir_mcmc(epi$removal_times, susceptibles = 150, period = "gamma",
#'                 engine = "ordered", shape_sampler = "arms",
#'                 iterations = 3000, burn_in = 500, chains = 1, seed = 7)
#' summary(fit)
#' @export
sir_mcmc <- function(removals, susceptibles,
                     period = c("exponential", "gamma", "weibull"),
                     shape_sampler = c("slice", "arms"),
                     engine = c("labelled", "ordered"),
                     iterations = NULL, burn_in = NULL, thin = NULL,
                     priors = list(), init = list(), infected_before = NULL,
                     update_infection_times = TRUE, verbose = FALSE,
                     seed = NULL, chains = 4, keep_times = NULL,
                     move_fraction = 1, removal_column = "removal",
                     groups = NULL, observed_until = NULL, onset = NULL,
                     onset_window = NULL, infection_window = NULL,
                     rounded_to_day = FALSE) {
  line_list <- list(onset = onset, onset_window = onset_window,
                    infection_window = infection_window,
                    rounded_to_day = rounded_to_day)
  if (!is.null(observed_until)) refuse_line_list(line_list, "observed_until")
  if (!is.null(groups)) {
    refuse_line_list(line_list, "groups")
    if (!is.null(observed_until)) {
      stop_arg("observed_until", "is not available with `groups` yet: fit ",
               "the outbreak observed so far without groups")
    }
    return(grouped_sir_mcmc(
      removals, if (missing(susceptibles)) NULL else susceptibles, groups,
      period, shape_sampler, engine, iterations, burn_in, thin, priors,
      init, infected_before, update_infection_times, seed, chains,
      keep_times, move_fraction, removal_column))
  }
  model <- epidemic_model(
    "SIR", removals, susceptibles, period = period, engine = engine,
    shape_sampler = shape_sampler, iterations = iterations,
    burn_in = burn_in, thin = thin, priors = priors, init = init,
    seed = seed, chains = chains, keep_times = keep_times,
    move_fraction = move_fraction, verbose = verbose,
    update_infection_times = update_infection_times,
    removal_column = removal_column, line_list = line_list,
    ordered = list(infected_before = infected_before),
    observed_until = observed_until)
  fit_model(model)
}
