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
#' draws \eqn{\beta}{beta} from its gamma full conditional. Runs start from a random
#' possible history unless `init` gives one. `iterations`, `burn_in` and
#' `thin` count sweeps and default to 11000, 1000 and 1. The chains are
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
#' and the default run is 20000 iterations, 2000 of burn-in, thin 1. In a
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
#' @param verbose If `TRUE`, print progress marks and a final table of mean
#'   infection and latency times (in shifted time).
#'   `infectious_period`, `min_latent_period`, `earliest_infection`,
#'   `update_first` and `verbose` apply to the ordered engine only.
#' @param keep_times If `TRUE` (labelled engine), keep the infection times
#'   and ends of latency of every kept draw in `infection_draws` and
#'   `latency_draws`, matrices draws x cases (chains one after the other,
#'   cases in the order of `removals`); `FALSE` keeps none; `NULL`, the
#'   default, keeps them all while they take at most 50 MB (16 bytes per
#'   case and kept draw), and otherwise those of every k-th kept draw, k
#'   the smallest that stays within 50 MB (`fit$times_every` is k), saying
#'   so in a message.
#' @param ... Options of the labelled engine: `move_fraction`, the fraction
#'   of the cases moved in each sweep (see [sir_mcmc()]).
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
                      keep_times = NULL, removal_column = "removal", ...) {
  engine <- match_choice(engine, c("labelled", "ordered"), "engine")
  if (engine == "labelled") {
    ordered_only <- c("infectious_period", "min_latent_period",
                      "earliest_infection", "update_first", "verbose")
    given <- intersect(ordered_only, names(match.call())[-1])
    if (length(given)) {
      stop_arg(given[1], "applies to `engine = \"ordered\"` only: the ",
               "labelled engine needs no bounds and moves every case")
    }
    data <- removal_data(removals, removal_column, min_length = 2)
    check_removal_scale(data, check_whole(susceptibles, "susceptibles",
                                          min = 0))
    return(labelled_seir_mcmc(data, susceptibles, latent = latent,
                              period = period, iterations = iterations,
                              burn_in = burn_in, thin = thin,
                              priors = priors, init = init, seed = seed,
                              chains = chains, keep_times = keep_times,
                              ...))
  }
  if (length(list(...))) {
    stop_arg(names(list(...))[1], "is an option of the labelled engine, ",
             "not of `engine = \"ordered\"`")
  }
  data <- removal_data(removals, removal_column, min_length = 3)
  susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
  check_removal_scale(data, susceptibles)
  latent <- check_latent(latent)
  if (latent$family == "gamma") {
    stop_arg("latent", "latent_gamma() needs the labelled engine, ",
             "`engine = \"labelled\"`")
  }
  period <- match_choice(period, c("exponential", "gamma", "weibull"),
                         "period")
  if (!is.null(keep_times) && check_flag(keep_times, "keep_times")) {
    stop_arg("keep_times", "needs the labelled engine: the ordered ",
             "samplers keep no draws of the times")
  }
  run <- check_run_length(iterations, burn_in, thin, ordered_run_defaults)
  seed <- check_seed(seed)
  chains <- check_whole(chains, "chains", min = 1)
  check_run_memory(run, chains)
  limits <- check_period_limits(infectious_period, "infectious_period")
  min_latent <- check_nonnegative(min_latent_period, "min_latent_period")
  if (is.null(update_first)) update_first <- period == "exponential"
  update_first <- check_flag(update_first, "update_first")
  verbose <- check_flag(verbose, "verbose")
  m <- latent$mean
  kind <- if (latent$family == "fixed") "fSEIR" else
    if (is.null(m)) "SEIR" else "vSEIR"
  if (period != "exponential" && kind != "fSEIR") {
    stop_arg("period", "\"", period, "\" infectious periods need a fixed ",
             "latent period, `latent = latent_fixed(m)`; with ",
             format(latent), " latent periods only \"exponential\" is ",
             "available")
  }
  layout <- sampler_layout(kind, period)
  # The Weibull sampler has no direct draw: it proposes the first case's
  # times like the others'.
  if (period == "weibull" && update_first) {
    stop_arg("update_first", "must be FALSE with Weibull infectious ",
             "periods: the first case is moved by proposals like the ",
             "others")
  }
  if (kind == "SEIR" && !update_first) {
    stop_arg("update_first", "must be TRUE when the latent rate is ",
             "estimated: the first case's times are always drawn directly")
  }
  if (kind == "fSEIR" && is.finite(limits[2])) {
    stop_arg("infectious_period", "must have maximum Inf with ",
             "latent_fixed(): only the minimum bounds the proposals")
  }
  if (kind == "fSEIR" && min_latent > 0) {
    stop_arg("min_latent_period", "is not used with latent_fixed(), ",
             "where every latent period lasts ", m)
  }
  if (kind == "vSEIR" && min_latent > m) {
    stop_arg("min_latent_period", "(", min_latent, ") must not exceed the ",
             "mean latent period (", m, "), the starting latent period")
  }

  origin <- data$sorted[1]
  shifted <- data$sorted - origin
  n <- length(shifted)
  if (shifted[n] == 0) stop_arg("removals", "must not all be equal")
  check_enough_susceptibles(susceptibles, shifted)
  warn_uninformative_data(shifted, susceptibles)
  first_tied <- sum(shifted == 0)
  if (update_first && first_tied >= 3) {
    warning(first_tied, " cases are removed at the first removal time: the ",
            "direct draw of the first case's times can leave one of them ",
            "without an infective and stop the run with an error",
            if (kind != "SEIR") "; `update_first = FALSE` avoids this",
            call. = FALSE)
  }

  markov <- period == "exponential"
  if (markov) {
    native_priors <- markov_seir_priors(priors, kind, layout)
  } else {
    checked <- layout_priors(layout, priors)
    layout$check(checked$priors, update_first)
    native_priors <- checked$native
  }

  init_defaults <- if (markov) {
    list(infection_rate = NULL, removal_rate = NULL, latency_times = NULL)
  } else {
    empty_options(c("infection_rate", names(layout$init), "latency_times"))
  }
  if (kind == "SEIR") {
    init_defaults <- c(init_defaults, list(latent_rate = NULL,
                                           infection_times = NULL))
  }
  init <- merge_options(init, init_defaults, "init")
  for (name in intersect(c("latency_times", "infection_times"), names(init))) {
    init[[name]] <- case_times_in_days(init[[name]], data,
                                       paste0("init$", name))
  }
  # A fixed latent period leaves proposals a latent period of exactly m.
  min_latent <- if (kind == "fSEIR") m else min_latent
  first_proposed <- kind == "fSEIR" && !update_first
  start <- seir_start(init, shifted, origin, m, min_latent, limits,
                      first_proposed = first_proposed, fixed = kind == "fSEIR")
  # Proposals for cases removed first reach down to an earliest time below
  # the start; chains that start apart share one such bound, below the
  # starts they draw, so that they target the same posterior.
  span <- diff(range(shifted))
  earliest <- if (!is.null(earliest_infection)) {
    time_in_days(earliest_infection, data, "earliest_infection") - origin
  } else if (chains == 1L) {
    min(start$infection) - span
  } else {
    min(start$infection) - 2 * span
  }
  check_seir_start(start, shifted, limits, min_latent, earliest,
                   first_proposed = first_proposed, fixed = kind == "fSEIR",
                   arg = start$arg)
  if (!markov) {
    # The shape's log density takes the log of every infectious period.
    short <- which(shifted - start$latency <= 0)
    if (length(short)) {
      stop_arg(start$arg, "gives case ", short[1], " no infectious period: ",
               "it must become infectious before its removal")
    }
  }

  # The native starting values for a history: the rates the user gave, or
  # ones that match the history (spread at random for chains that start
  # apart).
  start_values <- function(start, dispersed) {
    spread <- if (dispersed) dispersed_rate else identity
    mean_d <- mean(shifted - start$latency)
    values <- init
    if (markov) {
      removal_rate <- if (is.null(init$removal_rate)) {
        spread(1 / mean_d)
      } else {
        check_positive(init$removal_rate, "init$removal_rate")
      }
    } else {
      if (dispersed && is.null(values$infectious_shape)) {
        values$infectious_shape <- dispersed_shape()
      }
      values <- layout_start_values(layout, values, mean_d)
      removal_rate <- 1 / mean_d
    }
    # R0 of 1 for the starting history.
    infection_rate <- if (is.null(init$infection_rate)) {
      spread(removal_rate / max(susceptibles, 1))
    } else {
      check_positive(init$infection_rate, "init$infection_rate")
    }
    native <- list(latencyTimes = as.double(start$latency),
                   infectionRate = infection_rate)
    if (markov) {
      native$removalRate <- removal_rate
    } else {
      for (name in names(layout$init)) {
        native[[layout$init[[name]]$key]] <- as.double(values[[name]])
      }
    }
    if (kind == "SEIR") {
      native$infectionTimes <- as.double(start$infection)
      native$latencyRate <- if (is.null(init$latent_rate)) {
        spread(1 / mean(start$latency - start$infection))
      } else {
        check_positive(init$latent_rate, "init$latent_rate")
      }
    }
    native
  }
  native_init <- start_values(start, dispersed = FALSE)

  settings <- list(verbose = as.integer(verbose),
                   minimumLikelyInfectionTime = as.double(earliest),
                   infectedBeforeDay = as.double(shifted),
                   initialInfected = 1L)
  if (kind != "fSEIR") {
    settings$InfPeriod <- limits
    settings$LatPeriod <- min_latent
  } else {
    settings$minInfPeriod <- limits[1]
  }
  if (kind != "SEIR") settings$fixedLatent <- m
  if (kind != "SEIR" && period != "weibull") {
    settings$updateIniInfGibbs <- as.integer(update_first)
  }

  # A drawn history is used only if the samplers would accept it as a start.
  acceptable <- function(drawn) {
    (markov || all(shifted - drawn$latency > 0)) &&
      isTRUE(start_within_bounds(drawn$latency, drawn$infection, shifted,
                                 limits, min_latent, first_proposed,
                                 fixed = kind == "fSEIR")) &&
      all(drawn$infection[shifted == 0] >= earliest)
  }
  runner <- function(chain, dispersed, progress) {
    chain_init <- native_init
    if (dispersed) {
      chain_start <- start
      # With a known mean and no direct draw the first case's times are
      # conditioned on: every chain keeps the default ones.
      first_fixed <- kind == "vSEIR" && !update_first
      if (is.null(init$latency_times) && !first_fixed) {
        drawn <- dispersed_seir_start(
          shifted, if (kind == "SEIR") max(min_latent, span / n) else m,
          limits, estimated = kind == "SEIR", min_latent = min_latent,
          accept = acceptable)
        if (!is.null(drawn)) chain_start <- drawn
      }
      chain_init <- start_values(chain_start, dispersed = TRUE)
    }
    native <- run_seir_sampler(layout, shifted, susceptibles, settings,
                               native_priors, chain_init, run)
    progress(run$iterations)
    new_contagium_fit(native, layout, run, removals = data$sorted,
                      susceptibles = susceptibles, origin = origin,
                      proposals = run$iterations, latent = latent)
  }
  sample_chains(runner, chains, seed, run, data)
}

# Runs an SEIR sampler, explaining the one failure the user can avoid.
run_seir_sampler <- function(layout, shifted, susceptibles, settings,
                             native_priors, native_init, run) {
  tryCatch(
    run_sampler(layout, shifted, susceptibles, settings, native_priors,
                native_init, run$iterations, run$burn_in, run$thin),
    error = function(e) {
      message <- conditionMessage(e)
      if (grepl("no draw of the latency time of individual 0", message,
                fixed = TRUE)) {
        stop(message, "; `update_first = FALSE` moves the first case by ",
             "proposals instead", call. = FALSE)
      }
      stop(e)
    })
}

# The Markov samplers' priors: gamma pairs for the rates and `theta`, two
# non-negative numbers added to the rates of the first case's direct draws.
markov_seir_priors <- function(priors, kind, layout) {
  prior_defaults <- list(infection_rate = c(0.001, 0.001),
                         removal_rate = c(0.001, 0.001), theta = c(0, 0))
  if (kind == "SEIR") prior_defaults$latent_rate <- c(0.001, 0.001)
  priors <- merge_options(priors, prior_defaults, "priors")
  for (name in setdiff(names(priors), "theta")) {
    priors[[name]] <- check_prior_pair(priors[[name]],
                                       paste0("priors$", name))
  }
  if (!is.numeric(priors$theta) || length(priors$theta) != 2L ||
      anyNA(priors$theta) || !all(is.finite(priors$theta)) ||
      any(priors$theta < 0)) {
    stop_arg("priors$theta", "must be a pair of non-negative numbers")
  }
  stats::setNames(priors[names(layout$prior_keys)], layout$prior_keys)
}

check_period_limits <- function(x, arg) {
  if (!is.numeric(x) || length(x) != 2L || anyNA(x) || !is.finite(x[1]) ||
      x[1] < 0 || x[2] < x[1]) {
    stop_arg(arg, "must be c(min, max) with 0 <= min <= max (max may be Inf)")
  }
  as.double(x)
}

# One latent period before distinct removals must still give distinct
# times: a latent period so long next to the removal times that the
# differences round to the same double leaves no starting history whose
# infections find an infective.
check_latent_resolution <- function(shifted, latent, arg) {
  removals <- unique(shifted)
  if (length(unique(removals - latent)) == length(removals)) return()
  span <- diff(range(shifted))
  what <- if (is.null(arg)) "The latent period" else paste0("`", arg, "`")
  stop(sprintf(paste0(
    "%s (%s) is too long next to the removal times (span %s): one latent ",
    "period before distinct removals gives the same time in double ",
    "precision, so no starting history separates the infections; give a ",
    "shorter latent period, the removal times in smaller units, or ",
    "`init$latency_times`"), what, format(latent), format(span)),
    call. = FALSE)
}

# The starting history in shifted time: the user's, or one built from the
# removal times. `arg` names what the checks blame.
seir_start <- function(init, shifted, origin, m, min_latent, limits, ...) {
  n <- length(shifted)
  estimated <- is.null(m)
  if (is.null(init$latency_times)) {
    if (!is.null(init$infection_times)) {
      stop_arg("init$infection_times", "needs `init$latency_times` as well")
    }
    span <- diff(range(shifted))
    latent <- if (estimated) max(min_latent, span / n) else m
    check_latent_resolution(shifted, latent,
                            if (!estimated) "latent"
                            else if (latent == min_latent) "min_latent_period")
    latency <- default_latency_times(shifted, latent, limits)
    if (is.null(latency) ||
        !start_within_bounds(latency, latency - latent, shifted, limits,
                             min_latent, ...)) {
      latency <- uniform_latency_times(shifted, latent, limits)
    }
    if (is.null(latency)) {
      stop_arg("infectious_period", "leaves no room for a starting ",
               "history; give `init$latency_times`")
    }
    return(list(latency = latency, infection = latency - latent,
                arg = "infectious_period"))
  }
  latency <- check_times(init$latency_times, "init$latency_times")
  if (length(latency) != n) {
    stop_arg("init$latency_times", "must hold one time per removal time (",
             n, "), not ", length(latency))
  }
  latency <- latency - origin
  if (!estimated) {
    return(list(latency = latency, infection = latency - m,
                arg = "init$latency_times"))
  }
  if (is.null(init$infection_times)) {
    stop_arg("init$infection_times", "must be given with ",
             "`init$latency_times` when the latent rate is estimated")
  }
  infection <- check_times(init$infection_times, "init$infection_times")
  if (length(infection) != n) {
    stop_arg("init$infection_times", "must hold one time per removal time (",
             n, "), not ", length(infection))
  }
  list(latency = latency, infection = infection - origin, arg = "init")
}

# A starting history within the bounds of the proposals: every case's
# latent period lasts `latent`, and its infectious period is about
# `duration` (the mean gap between removals, within the limits) unless its
# infection would then find no infective: it is then moved to the nearest
# time at which an earlier case is infectious. The first case (and any tied
# with it) is infectious until time 0 and placed below the next infection
# at the end. NULL when this leaves the limits or the bounds.
# `desired` replaces the common infectious period by wished-for ends of
# latency (the tests start from the true history this way).
default_latency_times <- function(shifted, latent, limits, desired = NULL) {
  n <- length(shifted)
  duration <- min(max(limits[1], diff(range(shifted)) / n), limits[2])
  if (is.null(desired)) desired <- shifted - duration
  desired <- pmin(pmax(desired, shifted - limits[2]), shifted - limits[1])
  tied <- sum(shifted == 0)
  lat <- rep(-Inf, n)
  for (j in seq_len(n)[-seq_len(tied)]) {
    lat[j] <- max(desired[j], lat[j - 1])
    infection <- lat[j] - latent
    before <- seq_len(j - 1)
    # Keep the wanted time only with room around it: a start whose infection
    # sits on the edge of the only infectious stretch, or whose latency end
    # ties with the previous case's, leaves its proposals next to no
    # feasible room, and the sampler would redraw them in vain.
    room <- duration / 10
    if (lat[j] > lat[j - 1] &&
        any(lat[before] + room < infection &
            shifted[before] >= infection + room)) next
    # The infection times the bounds leave to case j, and within them the
    # stretches in which an earlier case is infectious.
    lowest <- max(lat[j - 1], if (j < n) shifted[j] - limits[2]) - latent
    highest <- shifted[j] - limits[1] - latent
    lo <- pmax(lat[before], lowest)
    hi <- pmin(shifted[before], highest)
    # A sliver of a stretch would leave the proposals as little room as an
    # edge: without a stretch of some width, give up on this construction.
    open <- which(hi - lo > room)
    if (!length(open)) return(NULL)
    distance <- pmax(lo[open] - infection, infection - hi[open], 0)
    k <- open[which.min(distance)]
    margin <- min(hi[k] - lo[k], duration) / 10
    lat[j] <- min(max(infection, lo[k] + margin), hi[k] - margin) + latent
  }
  for (j in rev(seq_len(tied)[-1])) {
    lat[j] <- min(lat[j + 1] - latent, -duration)
  }
  lat[1] <- lat[2] - latent - duration
  lat
}

# The fallback: one common infectious period, long enough that every
# infection finds the case removed last before it still infectious.
uniform_latency_times <- function(shifted, latent, limits) {
  n <- length(shifted)
  target <- shifted[-1] - latent
  target <- target[target > 0]
  previous <- shifted[findInterval(target, shifted, left.open = TRUE)]
  needed <- max(0, target - previous)
  duration <- max(limits[1], 1.1 * needed, diff(range(shifted)) / n)
  if (duration > limits[2]) duration <- max(limits[1], 1.1 * needed)
  if (duration > limits[2]) duration <- max(limits[1], needed)
  if (duration > limits[2]) return(NULL)
  latency <- shifted - duration
  tied <- sum(shifted == 0)
  for (j in rev(seq_len(tied)[-1])) {
    latency[j] <- min(latency[j + 1] - latent, -duration)
  }
  latency[1] <- latency[2] - latent - duration
  latency
}

# The conditions the samplers check on entry, in the user's terms (cases
# numbered from 1): each proposed case's times lie within the bounds of its
# proposal, and the history is possible.
check_seir_start <- function(start, shifted, limits, min_latent, earliest,
                             first_proposed, fixed, arg) {
  lat <- start$latency
  inf <- start$infection
  n <- length(shifted)
  fail <- function(...) stop_arg(arg, "gives a starting history outside ",
                                 "the bounds of the proposals: ", ...)
  late <- which(lat > shifted)
  if (length(late)) {
    fail("case ", late[1], " becomes infectious after its removal")
  }
  early <- which(inf > lat)
  if (length(early)) {
    fail("case ", early[1], " is infected after it becomes infectious")
  }
  if (is.unsorted(lat)) fail("the ends of latency are not ascending")
  if (!fixed && is.unsorted(inf)) fail("the infection times are not ascending")
  cases <- if (first_proposed) seq_len(n) else seq_len(n)[-1]
  for (j in cases) {
    if (shifted[j] == 0) {
      if (lat[j] < earliest + min_latent || (!fixed && inf[j] < earliest)) {
        stop_arg("earliest_infection", "is later than the starting ",
                 "infection time of case ", j, ", removed first")
      }
      if (lat[j] > inf[j + 1]) {
        fail("case ", j, ", removed first, becomes infectious after case ",
             j + 1, " is infected")
      }
      if (!fixed && inf[j] > lat[j] - min_latent) {
        fail("the latent period of case ", j, " is shorter than ",
             "`min_latent_period`")
      }
      next
    }
    if (j == 2 && lat[2] < lat[1] + min_latent) {
      fail("case 2 becomes infectious too soon after case 1 ",
           "(latent period at least ", min_latent, ")")
    }
    if (j == 2 && !fixed && inf[2] < lat[1]) {
      fail("case 2 is infected before case 1 becomes infectious")
    }
    if (lat[j] > shifted[j] - limits[1]) {
      fail("the infectious period of case ", j, " is shorter than ",
           limits[1])
    }
    if (j < n && lat[j] < shifted[j] - limits[2]) {
      fail("the infectious period of case ", j, " is longer than ",
           limits[2])
    }
    if (!fixed && inf[j] > lat[j] - min_latent) {
      fail("the latent period of case ", j, " is shorter than ", min_latent)
    }
  }
  if (!feasible_seir(inf, lat, shifted)) {
    stop_arg(arg, "is not a possible history: some infection after the ",
             "first finds no infective")
  }
  invisible(TRUE)
}

start_within_bounds <- function(latency, infection, shifted, limits,
                                min_latent, first_proposed, fixed) {
  start <- list(latency = latency, infection = infection)
  tryCatch(check_seir_start(start, shifted, limits, min_latent, -Inf,
                            first_proposed, fixed, arg = "start"),
           error = function(e) FALSE)
}

feasible_seir <- function(infection, latency, removal) {
  .Call(C_feasible_SEIR, as.double(infection), as.double(latency),
        as.double(removal), length(removal))
}
