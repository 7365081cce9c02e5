#' Fit an SEIR epidemic model to removal times by MCMC
#'
#' Draws from the posterior distribution of the infection rate, the
#' latent- and infectious-period parameters and the unobserved infection
#' times and ends of latent periods of an SEIR epidemic observed only
#' through the removal times of its cases. New infections occur at rate
#' \eqn{\beta S I}{beta S I}; a new case is latent (infected, not yet
#' infectious, so it infects no one) for a latent period, then infectious,
#' then removed. Infectious periods are exponential with rate
#' \eqn{\gamma}{gamma} (`period = "exponential"`), gamma with shape
#' \eqn{a} and rate \eqn{\theta}{theta} (`"gamma"`), or Weibull with shape
#' \eqn{a} and survival function \eqn{\exp(-\theta d^a)}{exp(-theta d^a)}
#' (`"weibull"`), as in [sir_mcmc()] and [simulate_seir()]. The latent
#' period is chosen with `latent` (see [latent_exponential()]):
#' exponential with its rate \eqn{\delta}{delta} estimated
#' (`latent_exponential()`, the default), exponential with a known mean
#' (`latent_exponential(mean = m)`), one known length (`latent_fixed(m)`)
#' or gamma with shape and rate estimated (`latent_gamma()`, labelled
#' engine only).
#'
#' @section Engines:
#' `engine = "labelled"` (the default) fits every combination of latent
#' and infectious families. Each case keeps its own times: its infection,
#' end of latency and removal come in that order, and every infection but
#' the earliest finds an infectious case. The earliest infection is the
#' index case, with a flat prior on its time (the epidemic starts with one
#' case infected at an unknown time, as [simulate_seir()] simulates it).
#' An iteration (a sweep) tries scale moves that stretch all
#' latent periods, all infectious periods, or the split of each case's time
#' between the two, with the rates and \eqn{\beta}{beta} following (with
#' exponential latent and infectious periods and both rates estimated, also
#' moves that trade latent for infectious time, each case's time from
#' infection to removal kept, carrying the two rates along the ridge the
#' removal times leave between them); draws the rates from their gamma
#' full conditionals and the shapes by slice sampling within \[0.01, 100\]
#' (rate integrated out); then, for every case (or a `move_fraction` of
#' them chosen at random), proposes its latent and infectious periods
#' afresh from their current distributions (an independence proposal
#' accepted by the ratio of the infection terms, \eqn{\beta}{beta}
#' integrated out under its gamma prior) and, unless the latent period is
#' fixed, its latent period alone with its end of latency kept; and last
#' draws \eqn{\beta}{beta} from its gamma full conditional. In outbreaks
#' of 3000 cases or more these moves draw each case's infector beside its
#' times, as in [sir_mcmc()], so that a move costs
#' \eqn{O(\log n)}{O(log n)} however far the times move (the option
#' `contagium.infector_moves` forces the choice). Runs start from a random
#' possible history unless `init` gives one. `iterations`, `burn_in` and
#' `thin` count sweeps and default to 11000, 1000 and 1, or to 25000, 1000
#' and 1 when the latent distribution is estimated (its chains cross the
#' ridge between the latent and infectious periods slowly: on six
#' simulated outbreaks of about 200 cases 11000 sweeps left a bulk ESS as
#' low as 195, see `tools/studies/seir_outbreaks/summary.md`). The steps of the
#' scale and trade moves are tuned during burn-in (towards 25% of the tries
#' accepted, starting shorter in outbreaks of more than 200 cases) and then
#' held, so the kept sweeps are a Markov chain; `update()` continues with
#' them. The chains are
#' `beta`, `delta` (estimated latent rate), `latent_shape` (gamma latent
#' periods), then `gamma` (exponential periods) or `theta` and `shape`.
#'
#' With vague priors the removal times alone leave much room between a
#' long latent period and a long infectious one, and between short
#' infectious periods and a large \eqn{\beta}{beta}: the posterior then has
#' long tails, which the chains cross slowly. Informative priors on the
#' latent or infectious rate, or more iterations, help; check the effective
#' sample sizes in [summary()][summary.contagium_fit()].
#'
#' `engine = "ordered"` runs the samplers described below (native
#' `expMH_SEIR`, `expMH_fSEIR`, `expMH_vSEIR`, `gammaMH_fSEIR`,
#' `weibullMH_fSEIR`), with the times of the cases kept in the order of
#' their removals. Gamma and Weibull periods need `latent_fixed(m)` there,
#' and the default run is 100000 iterations, 10000 of burn-in, thin 10. In a
#' simulation-based calibration on outbreaks of 10-80 cases
#' (`tools/studies/calibrate.R`), its 90% intervals covered \eqn{\beta}{beta} and
#' \eqn{\gamma}{gamma} only 71-87% of the time with exponential periods
#' (\eqn{R_0}{R0} was calibrated), and with gamma and Weibull periods the
#' shape only 18% and \eqn{\beta}{beta} 37-67%: use it to reproduce
#' earlier results, not for inference.
#'
#' @section The ordered engine:
#' Each iteration draws the rates (\eqn{\beta}{beta} and \eqn{\gamma}{gamma}
#' or \eqn{\theta}{theta}) from their gamma full conditionals, updates the
#' shape (gamma and Weibull periods), moves the times of one case (of cases
#' 2 to n) by a Metropolis-Hastings step whose proposals are uniform between
#' bounds set by the neighbouring cases and drawn again until the history is
#' possible, and, with `update_first`, draws the first case's times from
#' their full conditional: exponential, or with gamma periods a gamma
#' distribution truncated to end latency before case 2's infection (drawn
#' again until it does, at most a million times). With Weibull periods there
#' is no direct draw: any case can be moved, the first included. With a
#' fixed latent period only the end of latency moves; the infection is `m`
#' before it.
#'
#' The full conditional of the first case's times: until case 2's infection
#' the first case is the only one infected, so with the other times and the
#' rates given, its times enter the likelihood through its own latent and
#' infectious periods and through the pressure \eqn{\beta s}{beta s} it
#' alone puts on the \eqn{s} susceptibles left after its infection (`s` is
#' `susceptibles`, plus one for each further case removed at the first
#' removal time), from its end of latency to case 2's infection, which it
#' must precede. With exponential periods the gap between its end of latency
#' and case 2's infection is then exponential with rate
#' \eqn{s \beta + \gamma}{s beta + gamma}, and its latent period before that
#' exponential with rate \eqn{\delta}{delta} (`1/m` with a known mean), the
#' two independent; with a fixed latent period only the first gap is drawn.
#' With gamma periods its infectious period is gamma with shape \eqn{a} and
#' rate \eqn{s \beta + \theta}{s beta + theta}, truncated to end latency
#' before case 2's infection. The priors `theta` (below) enter these rates.
#'
#' With gamma or Weibull periods, keeping the cases' times in the order of
#' their removals pairs infections and removals first in, first out, which
#' favours regular infectious periods: the shape and \eqn{\theta}{theta}
#' come out far too large (under gamma periods often near the top of the
#' shape's domain). On simulated epidemics \eqn{\beta}{beta} and
#' \eqn{R_0}{R0} are recovered when the true periods are regular, and
#' \eqn{R_0}{R0} under gamma periods of shape 2, while under Weibull
#' periods of shape 2 both tend to come out somewhat low.
#'
#' Times are shifted so that the first removal is at time 0 before the
#' sampler runs, and shifted back in the result. The times of the cases
#' are kept in the order of the removal times: case j is infected and
#' becomes infectious no earlier than case j - 1.
#'
#' @section Data that cannot inform the model:
#' As [sir_mcmc()] does, `seir_mcmc()` warns when all removals are at one
#' time and when an outbreak of fewer than 20 cases infected nearly its
#' whole population, naming what the data leave to the priors, and refuses
#' a single removal.
#'
#' @section Bounds of the proposals:
#' A proposed end of latency of case j (j >= 2) lies between those of cases
#' j - 1 and j + 1 and leaves an infectious period of at least
#' `infectious_period[1]` and, except for the last case, at most
#' `infectious_period[2]`; its infection time lies between those of cases
#' j - 1 and j + 1 and at least `min_latent_period` before its end of
#' latency. Case 2 is infected no earlier than case 1 becomes infectious.
#' Cases removed at the first removal time are proposed between
#' `earliest_infection` and the next case's infection instead. The starting
#' history must lie within these bounds, which the default one does.
#'
#' @section Mixing and the first case:
#' One case moves per iteration, and only between its neighbours, so the
#' chains drift slowly through the unobserved times: run many iterations
#' (several hundred per case at least) and check the traces. The default
#' starting history gives each case a short infectious period (the mean gap
#' between removals) where the data allow it.
#'
#' The direct draw of the first case's times (`update_first = TRUE`) places
#' them below the second case's infection only. When three or more cases
#' are removed at the first removal time, the third of them (and cases
#' after it) can be infected earlier than that, and the draw can leave such
#' an infection without an infective; no proposal is then possible and the
#' run stops with an error naming the case, after a million attempts.
#' `seir_mcmc()` warns of this. With a known latent period,
#' `update_first = FALSE` avoids it.
#'
#' With gamma periods the direct draw redraws the first case's end of
#' latency until it falls before case 2's infection. When the sampled
#' periods are short and regular (a large shape, see above) while case 2 is
#' infected well before the first removal, that is a far tail of the gamma
#' distribution: after a million draws the run stops with an error naming
#' the bound. This happens in ordinary fits, so with gamma periods the
#' first case is moved by proposals by default (`update_first = FALSE`);
#' `update_first = TRUE` asks for the direct draw.
#'
#' @inheritParams sir_mcmc
#' @inheritSection sir_mcmc Several chains and parallel backends
#' @param removals Removal times of the cases, in any order, as for
#'   [sir_mcmc()] (numbers, dates or a data frame column); at least two for
#'   the labelled engine, at least three and not all equal for the ordered
#'   one.
#' @param latent The latent-period model: `latent_exponential()`,
#'   `latent_exponential(mean = m)`, `latent_fixed(m)` or (labelled engine)
#'   `latent_gamma()` (see [latent_exponential()]).
#' @param period Distribution of the infectious period: `"exponential"`,
#'   `"gamma"` or `"weibull"` (the ordered engine: the last two with
#'   `latent_fixed()` only).
#' @param priors Named list of priors. The labelled engine states them on
#'   interpretable scales, with weakly informative defaults for times in
#'   days (see [priors] and [prior_summary()]): `R0`
#'   (`prior_gamma(2, 0.4)`), `infectious_mean` and, for an estimated
#'   latent distribution, `latent_mean` (both
#'   `prior_inverse_gamma(1.5, 4)`), and the coefficients of variation
#'   `infectious_cv` (gamma, Weibull periods) and `latent_cv`
#'   (`latent_gamma()`), both `prior_lognormal(log(0.5), 0.6)`. Each may
#'   instead be given as a gamma prior (`c(shape, rate)` or
#'   [prior_gamma()]) on the native parameter: `infection_rate` for
#'   \eqn{\beta}{beta}, `removal_rate` (exponential periods) or
#'   `infectious_scale` and `infectious_shape` (gamma, Weibull),
#'   `latent_rate` and `latent_shape`; not `theta`. The ordered engine's
#'   priors, gamma pairs `c(shape, rate)` with `infection_rate` for
#'   \eqn{\beta}{beta} (default `c(0.001, 0.001)`):
#'   * Exponential periods: `removal_rate` for \eqn{\gamma}{gamma} and, when
#'     it is estimated, `latent_rate` for \eqn{\delta}{delta} (both default
#'     `c(0.001, 0.001)`); and `theta`, two non-negative numbers: the rates
#'     of exponential priors on the first case's infectious period and on
#'     its latent period (the second not used with a fixed latent period),
#'     which add to the rates of the two gaps of its direct draw (default
#'     `c(0, 0)`, flat priors).
#'   * Gamma and Weibull periods: `infectious_scale` for
#'     \eqn{\theta}{theta} (default `c(0.001, 0.001)`) and
#'     `infectious_shape` for the shape (default `c(1, 0.001)`), as in
#'     [sir_mcmc()].
#'   * Gamma periods only: `theta`, the shape and rate
#'     \eqn{(a_0, b_0)}{(a_0, b_0)} of a gamma prior on the first case's
#'     infectious period, which its direct draw then takes from the gamma
#'     distribution with shape \eqn{a + a_0 - 1}{a + a_0 - 1} and rate
#'     \eqn{s \beta + \theta + b_0}{s beta + theta + b_0}. Default
#'     `c(1, 0)`, a flat prior; with `update_first` its first element must
#'     exceed 0.99 so that the shape is positive for every \eqn{a} the
#'     sampler visits.
#' @param init Named list of starting values. Labelled engine:
#'   `infection_times` and `latency_times` (one per case, in the order of
#'   `removals`, a possible history with positive infectious periods;
#'   `infection_times` may be left out with `latent_fixed()`), and any of
#'   `infection_rate`, `latent_rate`, `latent_shape`, `removal_rate`,
#'   `infectious_scale`, `infectious_shape`; by default a random possible
#'   history and rates matching it; or an unnamed list of such lists, one
#'   per chain, as the `final_state` of a fit with several chains holds
#'   them. Ordered engine: `infection_rate`,
#'   `removal_rate` (exponential periods), `infectious_scale` and
#'   `infectious_shape` (gamma and Weibull periods; the shape within
#'   \[0.01, 100\]), `latent_rate` (estimated latent rate only),
#'   `latency_times` (end of each case's latent period, ascending) and, when
#'   the latent rate is estimated, `infection_times` (ascending); with a
#'   known latent period each case starts infected `m` before its end of
#'   latency. The times must form a possible history within the bounds of
#'   the proposals. By default a history is built from the removal times and
#'   the bounds, and the rates are set from it: the period's parameters
#'   match its mean infectious period (shape 1 by default), and
#'   \eqn{\beta}{beta} gives \eqn{R_0 = 1}{R0 = 1}. With gamma and Weibull
#'   periods every starting infectious period must be positive.
#' @param infectious_period Shortest and longest infectious period a
#'   proposal may create, `c(min, max)`; the maximum must be `Inf` with
#'   `latent_fixed()`.
#' @param min_latent_period Shortest latent period a proposal may create
#'   (not used with `latent_fixed()`); with a known mean it must not exceed
#'   the mean.
#' @param earliest_infection Earliest infection time proposed for a case
#'   removed at the first removal time (in the time units of `removals`).
#'   By default it lies one span of the removal times before the earliest
#'   starting infection time.
#' @param update_first If `TRUE`, the first case's times are drawn from
#'   their conditional distribution every iteration. If `FALSE`: with
#'   `latent_fixed()` the first case is moved by proposals like the others;
#'   with a known mean its times stay at their starting values. By default
#'   `TRUE` with exponential periods and `FALSE` with gamma and Weibull
#'   periods (see the section on the first case). Must be `TRUE` when the
#'   latent rate is estimated and `FALSE` with Weibull periods.
#' @param groups `NULL` (the default: homogeneous mixing) or the layers of
#'   groups through which infection also spreads, as in [sir_mcmc()] (see
#'   its section on structured transmission): each layer's infectives are
#'   the cases infectious in it, from the end of their latent period to
#'   their removal. Labelled engine only.
#' @param verbose If `TRUE`, print progress marks while each chain runs
#'   and, when it ends, a table of the cases' mean infection times and
#'   ends of latency, as for [sir_mcmc()].
#'   `infectious_period`, `min_latent_period`, `earliest_infection` and
#'   `update_first` apply to the ordered engine only; given to the
#'   labelled engine with other than their default values, they are
#'   errors.
#' @param keep_times If `TRUE` (labelled engine), keep the infection times
#'   and ends of latency of every kept draw in `infection_draws` and
#'   `latency_draws`, matrices draws x cases (chains one after the other,
#'   cases in the order of `removals`); `FALSE` keeps none; `NULL`, the
#'   default, keeps them all while they take at most 50 MB (16 bytes per
#'   case and kept draw), and otherwise those of every k-th kept draw, k
#'   the smallest that stays within 50 MB (`fit$times_every` is k), saying
#'   so in a message.
#' @inheritParams line_list
#' @return An object of class `contagium_fit` (see [sir_mcmc()]): the
#'   chains (see the section on engines; \eqn{R_0}{R0} from the mean
#'   infectious period); the mean infection times (`infection_times`) and
#'   ends of latency (`latency_times`) of each case (the ordered engine with
#'   an estimated latent rate returns none); `latent`, the latent-period
#'   model. Labelled fits add `infection_draws` and `latency_draws` (with
#'   `keep_times`), `moves` (proposed and accepted moves of each kind, over all chains) and
#'   `final_state`, under the names `init` takes, from which a run can be
#'   continued through `init` (or every chain, with its own random stream,
#'   by [update()][update.contagium_fit()]).
#' @seealso [latent_exponential()], [simulate_seir()], [seir_loglik()],
#'   [summary.contagium_fit()].
#' @examples
#' # Short runs keep the examples below to seconds; where a run is too short for
#' # its model, the fit warns that the chains need longer runs, as it should.
#' # (an estimated latent period wants the default 25000 sweeps or more) and,
#' # with removal times alone, that the prior decides how the time from
#' # infection to removal splits into latent and infectious periods.
#' set.seed(1)
#' epi <- simulate_seir(150, beta = 0.015, latent = latent_exponential(mean = 1),
#'                      rate = 1, min_cases = 30)
#' fit <- seir_mcmc(epi$removal_times, susceptibles = 150,
#'                  priors = list(latent_rate = c(10, 10)),
#'                  iterations = 3000, burn_in = 500, seed = 1)
#' summary(fit)
#' plot(fit, which = "times")
#'
#' # Gamma latent periods, Weibull infectious periods
#' fit <- seir_mcmc(epi$removal_times, susceptibles = 150,
#'                  latent = latent_gamma(), period = "weibull",
#'                  iterations = 2000, burn_in = 500, seed = 2)
#' fit
#'
#' # The ordered engine
#' set.seed(1)
#' epi <- simulate_seir(150, beta = 0.015, latent = latent_fixed(1),
#'                      rate = 1, min_cases = 30)
#' fit <- seir_mcmc(epi$removal_times, susceptibles = 150,
#'                  latent = latent_fixed(1), engine = "ordered",
#'                  iterations = 3000, burn_in = 500, chains = 2, seed = 1)
#' summary(fit)
#'
#' # Gamma infectious periods
#' set.seed(2)
#' epi <- simulate_seir(150, beta = 0.015, latent = latent_fixed(1),
#'                      period = "gamma", rate = 2, shape = 2, min_cases = 30)
#' fit <- seir_mcmc(epi$removal_times, susceptibles = 150,
#'                  latent = latent_fixed(1), period = "gamma",
#'                  engine = "ordered", iterations = 3000, burn_in = 500,
#'                  chains = 2, seed = 2)
#' fit
#' summary(fit)
#' @export
seir_mcmc <- function(removals, susceptibles, latent = latent_exponential(),
                      period = c("exponential", "gamma", "weibull"),
                      engine = c("labelled", "ordered"),
                      iterations = NULL, burn_in = NULL, thin = NULL,
                      priors = list(), init = list(),
                      infectious_period = c(0, Inf), min_latent_period = 0,
                      earliest_infection = NULL, update_first = NULL,
                      verbose = FALSE, seed = NULL, chains = 4,
                      keep_times = NULL, move_fraction = 1,
                      removal_column = "removal", onset = NULL,
                      onset_window = NULL, infection_window = NULL,
                      rounded_to_day = FALSE, groups = NULL) {
  if (!is.null(groups)) {
    refuse_line_list(list(onset = onset, onset_window = onset_window,
                          infection_window = infection_window,
                          rounded_to_day = rounded_to_day), "groups")
    return(grouped_seir_mcmc(
      removals, if (missing(susceptibles)) NULL else susceptibles, groups,
      latent, period, engine, iterations, burn_in, thin, priors, init, seed,
      chains, keep_times, move_fraction, removal_column,
      ordered = list(infectious_period = infectious_period,
                     min_latent_period = min_latent_period,
                     earliest_infection = earliest_infection,
                     update_first = update_first)))
  }
  model <- epidemic_model(
    "SEIR", removals, susceptibles, period = period, engine = engine,
    latent = latent, iterations = iterations, burn_in = burn_in,
    thin = thin, priors = priors, init = init, seed = seed, chains = chains,
    keep_times = keep_times, move_fraction = move_fraction,
    verbose = verbose, removal_column = removal_column,
    line_list = list(onset = onset, onset_window = onset_window,
                     infection_window = infection_window,
                     rounded_to_day = rounded_to_day),
    ordered = list(infectious_period = infectious_period,
                   min_latent_period = min_latent_period,
                   earliest_infection = earliest_infection,
                   update_first = update_first))
  fit_model(model)
}
