# The native samplers behind sir_mcmc() and seir_mcmc(), one entry per
# model, period and shape sampler ("slice" or "arms" for gamma and Weibull
# SIR periods).
# Everything that differs between them lives here: the routine
# (wrapped, so that R CMD check sees each registered routine by name), the
# chains of the native result under their user-facing names, the priors
# (user name, native key, default, check, conversion to the native form),
# the period's starting values and their defaults, the checks of the limits
# the sampler relies on, the mean infectious period (for the reproduction
# number) and the likelihood routine behind sir_loglik().

sampler_layout <- function(model, period, shape_sampler = "slice") {
  key <- paste(model, period, sep = "_")
  if (shape_sampler != "slice") key <- paste(key, shape_sampler, sep = "_")
  switch(key,
    SIR_exponential = list(
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_expMH_SIR, m, r, s, p, i, n, b, t, k)
      },
      name = "expMH_SIR",
      model = "SIR",
      period = "exponential",
      chains = ordered_chain_keys("SIR", "exponential"),
      priors = list(
        infection_rate = prior_pair("infectionRate", c(0.001, 0.001)),
        removal_rate = prior_pair("removalRate", c(0.001, 0.001)),
        theta = prior_number("theta", 0)
      ),
      init = list(
        removal_rate = start_value("removalRate", "gamma",
                                   function(mean_d, values) 1 / mean_d)
      ),
      check = function(priors, init, shifted, update) invisible(),
      mean_period = period_family("exponential")$mean_period,
      likelihood = function(p, i, r, m, ni, nr, logLikelihood, t, c, s, n) {
        pointer_call("expLkhood_SIR", p, i, r, m, ni, nr,
                     logLikelihood = logLikelihood, t, c, s, n)
      },
      likelihood_parameters = function(beta, rate, shape) c(beta, rate)
    ),
    SIR_gamma = list(
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_gammaMH_SIR, m, r, s, p, i, n, b, t, k)
      },
      name = "gammaMH_SIR",
      model = "SIR",
      period = "gamma",
      chains = ordered_chain_keys("SIR", period),
      priors = gamma_period_priors(),
      init = gamma_period_init(),
      check = function(priors, init, shifted, update) {
        check_origin_removals(shifted, update)
        check_first_shape_prior(priors, update)
      },
      mean_period = gamma_mean_period,
      likelihood = function(p, i, r, m, ni, nr, logLikelihood, t, c, s, n) {
        pointer_call("gammaLkhood_SIR", p, i, r, m, ni, nr,
                     logLikelihood = logLikelihood, t, c, s, n)
      },
      likelihood_parameters = function(beta, rate, shape) {
        c(beta, rate, shape)
      }
    ),
    SIR_weibull = list(
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_weibullMH_SIR, m, r, s, p, i, n, b, t, k)
      },
      name = "weibullMH_SIR",
      model = "SIR",
      period = "weibull",
      chains = ordered_chain_keys("SIR", period),
      priors = weibull_period_priors(),
      init = weibull_period_init(),
      check = function(priors, init, shifted, update) {
        check_origin_removals(shifted, update)
      },
      mean_period = weibull_mean_period,
      likelihood = function(p, i, r, m, ni, nr, logLikelihood, t, c, s, n) {
        pointer_call("weibullLkhood_SIR", p, i, r, m, ni, nr,
                     logLikelihood = logLikelihood, t, c, s, n)
      },
      likelihood_parameters = function(beta, rate, shape) {
        c(beta, rate, shape)
      }
    ),
    SIR_gamma_arms = arms_twin(
      sampler_layout("SIR", "gamma"),
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_gammaMH_SIRars, m, r, s, p, i, n, b, t, k)
      },
      name = "gammaMH_SIRars",
      # Cases removed at the first removal time are bounded by their
      # neighbours like any other, so the removals may all be equal; the
      # first infection's shape a + a_0 - 1 takes ARMS draws down to 2^-52.
      check = function(priors, init, shifted, update) {
        if (update && priors$theta[1] < 1) {
          stop_arg("priors$theta", "must have a first element (shape) of ",
                   "at least 1 with shape_sampler = \"arms\", so that ",
                   "shape + priors$theta[1] > 1 for every shape in (0, ",
                   arms_shape_domain[2], "]; got ", priors$theta[1])
        }
      }
    ),
    SIR_weibull_arms = arms_twin(
      sampler_layout("SIR", "weibull"),
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_weibullMH_SIRars, m, r, s, p, i, n, b, t, k)
      },
      name = "weibullMH_SIRars"
    ),
    SEIR_exponential = seir_layout(
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_expMH_SEIR, m, r, s, p, i, n, b, t, k)
      },
      name = "expMH_SEIR",
      chains = ordered_chain_keys("SEIR", "exponential", latent_rate = TRUE),
      prior_keys = c(infection_rate = "infectionRate",
                     latent_rate = "latencyRate",
                     removal_rate = "removalRate", theta = "theta")
    ),
    fSEIR_exponential = seir_layout(
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_expMH_fSEIR, m, r, s, p, i, n, b, t, k)
      },
      name = "expMH_fSEIR",
      chains = ordered_chain_keys("SEIR", "exponential"),
      prior_keys = c(infection_rate = "infectionRate",
                     removal_rate = "removalRate", theta = "theta")
    ),
    vSEIR_exponential = seir_layout(
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_expMH_vSEIR, m, r, s, p, i, n, b, t, k)
      },
      name = "expMH_vSEIR",
      chains = ordered_chain_keys("SEIR", "exponential"),
      prior_keys = c(infection_rate = "infectionRate",
                     removal_rate = "removalRate", theta = "theta")
    ),
    fSEIR_gamma = seir_layout(
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_gammaMH_fSEIR, m, r, s, p, i, n, b, t, k)
      },
      name = "gammaMH_fSEIR",
      chains = ordered_chain_keys("SEIR", period),
      period = "gamma",
      priors = gamma_period_priors(),
      init = gamma_period_init(),
      check = check_first_shape_prior,
      mean_period = gamma_mean_period
    ),
    fSEIR_weibull = seir_layout(
      routine = function(m, r, s, p, i, n, b, t, k) {
        .Call(C_weibullMH_fSEIR, m, r, s, p, i, n, b, t, k)
      },
      name = "weibullMH_fSEIR",
      chains = ordered_chain_keys("SEIR", period),
      period = "weibull",
      priors = weibull_period_priors(),
      init = weibull_period_init(),
      mean_period = weibull_mean_period
    ),
    if (shape_sampler == "slice") {
      stop_arg("period", "'", period, "' is not available for the ", model,
               " model")
    } else {
      sampler_layout(model, period)  # refuses an unknown period first
      stop_arg("shape_sampler", "'", shape_sampler, "' applies to gamma ",
               "and Weibull periods only, not to ", period, " periods")
    }
  )
}

# The native names of an ordered sampler's chains, under the names of the
# fit's chains (see period_families).
ordered_chain_keys <- function(model, period, latent_rate = FALSE) {
  keys <- c("infRate", if (latent_rate) "latRate",
            if (is.null(period_family(period)$shape)) "remRate" else
              c("infScale", "infShape"))
  stats::setNames(paste0(keys, model),
                  c("beta", if (latent_rate) "delta",
                    period_family(period)$chains))
}

# The twin of a slice-sampling layout whose shape is drawn by adaptive
# rejection sampling: only the routine, its name, the starting shape's
# check and (where given) the limits differ.
arms_twin <- function(slice, routine, name, check = slice$check) {
  slice$routine <- routine
  slice$name <- name
  slice$init$infectious_shape <- start_shape(domain = NULL)
  slice$check <- check
  slice
}

# What the gamma and Weibull samplers, SIR and SEIR alike, share: the
# priors (user name, native key, default, conversion), the starting shape
# and second parameter with their defaults from the mean starting period,
# and the mean period for the reproduction number.
gamma_period_priors <- function() {
  list(
    infection_rate = prior_pair("infectionRate", c(0.001, 0.001)),
    infectious_scale = prior_pair("infectiousScale", c(0.001, 0.001)),
    # The gamma samplers read their shape prior as (rate, shape).
    infectious_shape = prior_pair("infectiousShape", c(1, 0.001),
                                  order = 2:1),
    theta = prior_pair("theta", c(1, 0))
  )
}

weibull_period_priors <- function() {
  list(
    infection_rate = prior_pair("infectionRate", c(0.001, 0.001)),
    infectious_scale = prior_pair("infectiousScale", c(0.001, 0.001)),
    infectious_shape = prior_pair("infectiousShape", c(1, 0.001))
  )
}

gamma_period_init <- function() {
  list(
    infectious_shape = start_shape(),
    infectious_scale = start_value(
      "infectiousScale", "theta",
      function(mean_d, values) values$infectious_shape / mean_d)
  )
}

weibull_period_init <- function() {
  list(
    infectious_shape = start_shape(),
    infectious_scale = start_value(
      "infectiousScale", "theta", function(mean_d, values) {
        a <- values$infectious_shape
        (gamma(1 + 1 / a) / mean_d)^a
      })
  )
}

# The gamma samplers' direct draw of the first case's time has shape
# a + a_0 - 1, which must be positive for every shape the slice sampler
# visits.
check_first_shape_prior <- function(priors, update) {
  if (update && priors$theta[1] <= 1 - shape_domain[1]) {
    stop_arg("priors$theta", "must have a first element (shape) ",
             "above ", 1 - shape_domain[1], ", so that shape + ",
             "priors$theta[1] > 1 for every shape in [",
             shape_domain[1], ", ", shape_domain[2], "]; got ",
             priors$theta[1])
  }
}

# Checks the user's priors against a layout's table and returns them with
# their native form (named by native key, in the sampler's order).
layout_priors <- function(layout, priors) {
  priors <- merge_options(priors, lapply(layout$priors, `[[`, "default"),
                          "priors")
  for (name in names(layout$priors)) {
    priors[[name]] <- layout$priors[[name]]$check(priors[[name]],
                                                  paste0("priors$", name))
  }
  native <- lapply(names(layout$priors), function(name) {
    as.double(layout$priors[[name]]$native(priors[[name]]))
  })
  names(native) <- vapply(layout$priors, `[[`, "", "key")
  list(priors = priors, native = native)
}

# The period's starting values (shape and second parameter): the user's,
# checked, or the defaults that match the mean starting period `mean_d`.
layout_start_values <- function(layout, init, mean_d) {
  for (name in names(layout$init)) {
    entry <- layout$init[[name]]
    init[[name]] <- if (is.null(init[[name]])) {
      entry$default(mean_d, init)
    } else {
      entry$check(init[[name]], paste0("init$", name))
    }
  }
  init
}

# The SEIR samplers. For the Markov ones seir_mcmc() checks the priors
# itself and needs only the native key of each (`prior_keys`); the gamma
# and Weibull ones describe their priors and period starting values like
# the SIR entries, with `check(priors, update_first)` for the limits of the
# direct draw. The models are "SEIR" (latency rate estimated), "fSEIR"
# (fixed latent period) and "vSEIR" (exponential latent periods of known
# mean).
seir_layout <- function(routine, name, chains, prior_keys = NULL,
                        period = "exponential", priors = NULL, init = NULL,
                        check = function(priors, update) invisible(),
                        mean_period = period_family(period)$mean_period) {
  list(routine = routine, name = name, model = "SEIR", period = period,
       chains = chains, prior_keys = prior_keys, priors = priors,
       init = init, check = check, mean_period = mean_period)
}

# The slice sampler moves the shape within these limits; ARMS draws it
# within (0, 10] (from 2^-52), from any positive start.
shape_domain <- c(0.01, 100)
arms_shape_domain <- c(2^-52, 10)

# A gamma prior given by the user as c(shape, rate); `order` puts it in the
# order the native sampler reads.
prior_pair <- function(key, default, order = 1:2) {
  list(key = key, default = default, check = check_prior_pair,
       native = function(x) x[order])
}

prior_number <- function(key, default) {
  list(key = key, default = default, check = check_nonnegative,
       native = identity)
}

# A starting value: its native key, the chain it starts, its default from
# the mean starting period and the values set before it, and its check.
start_value <- function(key, chain, default, check = check_positive) {
  list(key = key, chain = chain, default = default, check = check)
}

# The slice sampler needs a start inside its domain; ARMS (domain NULL)
# replaces any positive start at the first iteration.
start_shape <- function(domain = shape_domain) {
  start_value("infectiousShape", "shape", function(mean_d, values) 1,
              check = function(x, arg) {
                x <- check_positive(x, arg)
                if (!is.null(domain) && (x < domain[1] || x > domain[2])) {
                  stop_arg(arg, "must lie in [", domain[1], ", ",
                           domain[2], "], not ", x)
                }
                x
              })
}

# The gamma and Weibull samplers bound the proposal of a case removed at
# the first removal time by the next case's infection, so the last case
# must be removed later.
check_origin_removals <- function(shifted, update) {
  if (update && shifted[length(shifted)] == 0) {
    stop_arg("removals", "must not all be equal: the infection times of ",
             "cases removed at the first removal time are bounded by a ",
             "later case's")
  }
}

# Calls a sampler with the nine native arguments. `burn_in` iterations are
# discarded and every `thin`-th of the rest is kept: the native first kept
# iteration is burn_in + 1, and sampleSize is exactly the number of kept
# iterations, so that the returned mean times are means over them.
run_sampler <- function(layout, removals, susceptibles, settings, priors,
                        init, iterations, burn_in, thin) {
  kept <- (iterations - burn_in - 1L) %/% thin + 1L
  layout$routine(as.integer(susceptibles), as.double(removals), settings,
                 priors, init, as.integer(iterations),
                 as.integer(burn_in + 1L), as.integer(thin), as.integer(kept))
}

# The ordered samplers' run lengths when the user leaves them NULL.
ordered_run_defaults <- list(iterations = 100000L, burn_in = 10000L,
                             thin = 10L)

# The run length; NULL arguments take the engine's `defaults`, except that
# a run shorter than ten times the default burn-in burns in a tenth of its
# iterations.
check_run_length <- function(iterations, burn_in, thin,
                             defaults = ordered_run_defaults) {
  for (arg in c("iterations", "burn_in", "thin")) {
    check_countable(get(arg), arg)
  }
  if (is.null(iterations)) iterations <- defaults$iterations
  iterations <- check_whole(iterations, "iterations", min = 1)
  if (is.null(burn_in)) burn_in <- min(defaults$burn_in, iterations %/% 10L)
  if (is.null(thin)) thin <- defaults$thin
  burn_in <- check_whole(burn_in, "burn_in", min = 0)
  thin <- check_whole(thin, "thin", min = 1)
  if (burn_in >= iterations) {
    stop_arg("burn_in", "(", burn_in, ") must be smaller than `iterations` (",
             iterations, ") so that some draws are kept")
  }
  check_chain_memory((iterations - burn_in - 1) %/% thin + 1)
  list(iterations = iterations, burn_in = burn_in, thin = thin)
}

# The samplers count iterations in R's integers.
check_countable <- function(x, arg) {
  if (is.numeric(x) && length(x) == 1L && !is.na(x) && is.finite(x) &&
      x == round(x) && x > .Machine$integer.max) {
    stop_arg(arg, "(", format(x, big.mark = ",", scientific = FALSE), ") exceeds the longest ",
             "run the samplers count, ",
             format(.Machine$integer.max, big.mark = ","), " iterations")
  }
}

# The whole run's memory, every chain and (labelled engine) the kept times
# (held once, in the fit) together, checked before any chain runs so that a run that cannot fit
# fails at once, naming what to change: `keep_times` when the times alone
# push it over, `iterations` when one chain's draws do, otherwise `chains`.
check_run_memory <- function(run, chains, cases = 0, times_per_case = 0,
                             keep_times = FALSE) {
  kept <- (run$iterations - run$burn_in - 1) %/% run$thin + 1
  chain_bytes <- kept * 5 * 8 * 2 * chains
  # keep_times: FALSE/0 keeps no times, TRUE/1 those of every kept draw,
  # k those of every k-th.
  every <- if (length(keep_times)) as.integer(keep_times[1]) else 0L
  time_bytes <- if (every > 0) {
    ceiling(kept / every) * cases * times_per_case * 8 * chains
  } else {
    0
  }
  limit <- getOption("contagium.max_chain_memory", 8e9)
  if (chain_bytes + time_bytes <= limit) return(invisible())
  gb <- function(bytes) format(signif(bytes / 1e9, 3), scientific = FALSE)
  allowed <- paste0(gb(limit), " GB allowed by ",
                    "`options(contagium.max_chain_memory)`")
  if (every > 0 && chain_bytes <= limit) {
    stop_arg("keep_times", "= TRUE keeps ", cases * times_per_case,
             " times for each of the ",
             format(ceiling(kept / every), big.mark = ",",
                    scientific = FALSE),
             " draws of ", chains, " chain", if (chains > 1) "s",
             ", about ", gb(chain_bytes + time_bytes), " GB, more than the ",
             allowed, "; set `keep_times = FALSE`, or raise `thin` or ",
             "`burn_in`")
  }
  if (chain_bytes / chains > limit) {
    stop_arg("iterations", "keep ",
             format(kept, big.mark = ",", scientific = FALSE),
             " draws in each chain, whose chains alone would need about ",
             gb(chain_bytes / chains), " GB, more than the ", allowed,
             "; raise `thin` or run fewer iterations")
  }
  stop_arg("chains", "(", format(chains, big.mark = ","), ") of ",
           format(kept, big.mark = ",", scientific = FALSE),
           " kept draws each would need ",
           "about ", gb(chain_bytes + time_bytes), " GB, more than the ",
           allowed, "; run fewer chains, or raise `thin` or `burn_in`")
}

# Results that would not fit in memory are refused before anything is
# drawn: `bytes` is what `arg` asks for.
check_result_memory <- function(bytes, arg, value, what) {
  limit <- getOption("contagium.max_chain_memory", 8e9)
  if (bytes > limit) {
    stop_arg(arg, "(", format(value, big.mark = ",", scientific = FALSE),
             ") asks for ", what, " of about ",
             format(signif(bytes / 1e9, 3), scientific = FALSE),
             " GB, more than the ",
             format(signif(limit / 1e9, 3), scientific = FALSE),
             " GB allowed by `options(contagium.max_chain_memory)`")
  }
  invisible()
}

# Kept draws are held natively (up to five chains of doubles) and again in
# the fit; runs whose chains alone would fill more memory than the
# contagium.max_chain_memory option allows (8 GB by default) are refused
# before they start, rather than failing to allocate at the end.
check_chain_memory <- function(kept) {
  bytes <- kept * 5 * 8 * 2
  limit <- getOption("contagium.max_chain_memory", 8e9)
  if (bytes > limit) {
    stop_arg("iterations", "keeps ", format(kept, big.mark = ","),
             " draws, whose chains would need about ",
             format(signif(bytes / 1e9, 3), scientific = FALSE),
             " GB, more than the ",
             format(signif(limit / 1e9, 3), scientific = FALSE),
             " GB allowed by ",
             "`options(contagium.max_chain_memory)`; raise `thin` or ",
             "`burn_in`")
  }
}
