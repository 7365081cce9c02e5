# Structured transmission: the community plus one layer of groups per
# grouping variable (households, school classes, ...), each with its own
# infection rate. The engine is src/labelled/grouped_sir_sampler.*; this
# file checks the groups, builds the population they describe and runs
# the chains.

# The most layers of groups besides the community (the engine's limit).
max_group_layers <- 8L

# Every layer's rate has a gamma prior on its reproduction number
# beta_l * contacts_l * mean infectious period, contacts_l the mean number
# of others in an individual's group (N - 1 for the community).
group_rate_default <- function() prior_gamma(1, 0.5)

# The layers as a named list of vectors, one element per individual given.
check_groups <- function(groups, rows, what) {
  if (is.data.frame(groups)) groups <- as.list(groups)
  if (is.factor(groups) || is.atomic(groups)) {
    stop_arg("groups", "must be a data frame or a named list of factors, ",
             "one per layer (for example hagelloch[c(\"house\", ",
             "\"class\")]), not a ", class(groups)[1], " vector")
  }
  if (!is.list(groups) || length(groups) < 1L) {
    stop_arg("groups", "must be a data frame or a named list of factors, ",
             "one per layer, with at least one layer")
  }
  if (length(groups) > max_group_layers) {
    stop_arg("groups", "has ", length(groups), " layers; at most ",
             max_group_layers, " are supported")
  }
  layer_names <- names(groups)
  if (is.null(layer_names) || any(is.na(layer_names) | layer_names == "") ||
      anyDuplicated(layer_names)) {
    stop_arg("groups", "must name every layer, each name once (the names ",
             "label the layers' rates, as beta_<name>)")
  }
  bad <- grep("^[A-Za-z][A-Za-z0-9_.]*$", layer_names, invert = TRUE,
              value = TRUE)
  if (length(bad) || "community" %in% layer_names) {
    stop_arg("groups", "has the layer name \"",
             c(bad, "community")[1], "\": names must start with a letter, ",
             "hold only letters, digits, \".\" and \"_\", and not be ",
             "\"community\" (the layer every model has)")
  }
  for (name in layer_names) {
    x <- groups[[name]]
    arg <- paste0("groups$", name)
    if (!is.atomic(x) || is.null(x) || !is.null(dim(x))) {
      stop_arg(arg, "must be a vector or factor of group labels, not a ",
               class(x)[1])
    }
    if (length(x) != rows) {
      stop_arg(arg, "has ", length(x), " labels; it needs one per ", what,
               " (", rows, ")")
    }
    if (anyNA(x)) {
      stop_arg(arg, "has ", sum(is.na(x)), " missing group",
               if (sum(is.na(x)) > 1) "s", " (NA, first at position ",
               which(is.na(x))[1], "); give an individual who belongs to ",
               "no group of this layer a group of its own")
    }
  }
  groups
}

# A layer whose groups are all of one individual, or that puts everyone
# in one group, is not a layer: the first adds nothing, the second is the
# community.
check_layer_sizes <- function(name, sizes) {
  arg <- paste0("groups$", name)
  if (length(sizes) == 1L) {
    stop_arg(arg, "puts every individual in one group (\"", names(sizes),
             "\"): that is the community layer, which every model has; ",
             "drop the layer")
  }
  if (all(sizes == 1)) {
    stop_arg(arg, "gives every individual a group of its own, so the ",
             "layer transmits nothing; drop it")
  }
}

# The population the groups describe. Either one row per individual
# (`removals` NA for those never infected, `groups` one label per row), or
# one row per case with `susceptibles` either n - 1 (no one escaped) or,
# for a single layer, the never-infected individuals of each group as a
# vector named by group. Returns the cases' removal times, each layer's
# integer group of every case and never-infected count of every group, the
# group labels, the contacts of each layer and the population N.
group_population <- function(removals, susceptibles, groups,
                             removal_column) {
  if (is.data.frame(removals)) {
    if (!is.character(removal_column) || length(removal_column) != 1L ||
        !removal_column %in% names(removals)) {
      stop_arg("removals", "is a data frame without a column \"",
               removal_column, "\"; name the column of removal times with ",
               "`removal_column`")
    }
    removals <- removals[[removal_column]]
  }
  if (!is.numeric(removals) && !inherits(removals, c("Date", "POSIXct"))) {
    # removal_data() says what to do with other kinds of removal times.
    removal_data(removals, removal_column, min_length = 2)
  }
  never <- is.na(removals)
  rows <- length(removals)
  if (any(never)) {
    groups <- check_groups(groups, rows, "individual, as `removals` has")
    if (!is.null(susceptibles) && (length(susceptibles) > 1L ||
                                   !is.null(names(susceptibles)))) {
      stop_arg("susceptibles", "gives never-infected counts per group, but ",
               "`removals` already lists the never-infected individuals ",
               "(NA): they would be counted twice; leave `susceptibles` out")
    }
    if (!is.null(susceptibles) && !identical(as.numeric(susceptibles),
                                             as.numeric(rows - 1))) {
      stop_arg("susceptibles", "(", susceptibles, ") disagrees with the ",
               rows, " individuals of `removals` and `groups`, which make ",
               rows - 1, " susceptibles; leave `susceptibles` out")
    }
    layers <- lapply(names(groups), function(name) {
      labels <- factor(groups[[name]])
      check_layer_sizes(name, table(labels))
      list(case = as.integer(labels[!never]) - 1L,
           never = as.double(tabulate(as.integer(labels[never]),
                                      nlevels(labels))),
           levels = levels(labels))
    })
    names(layers) <- names(groups)
    return(list(removals = removals[!never], layers = layers,
                population = rows))
  }
  n <- rows
  groups <- check_groups(groups, n, "case, as `removals` has")
  counts <- NULL
  if (is.null(susceptibles)) {
    stop_arg("susceptibles", "is missing: give n - 1 (", n - 1, ") when ",
             "every individual of the groups was infected, the ",
             "never-infected of each group (one layer), or one row per ",
             "individual with `removals` NA for those never infected")
  }
  if (length(susceptibles) > 1L || !is.null(names(susceptibles))) {
    if (length(groups) != 1L) {
      stop_arg("susceptibles", "gives never-infected counts per group, ",
               "which describe a single layer, but `groups` has ",
               length(groups), "; give one row per individual instead, ",
               "with `removals` NA for those never infected")
    }
    counts <- susceptibles
    labels <- names(counts)
    if (!is.numeric(counts) || anyNA(counts) || any(counts < 0) ||
        any(counts != round(counts)) || is.null(labels) ||
        any(is.na(labels) | labels == "")) {
      stop_arg("susceptibles", "must be a single number or, for one ",
               "layer, whole numbers of never-infected individuals, at ",
               "least 0 and named by group")
    }
    if (anyDuplicated(labels)) {
      stop_arg("susceptibles", "names the group \"",
               labels[anyDuplicated(labels)], "\" twice: its individuals ",
               "would be counted twice")
    }
  } else {
    susceptibles <- check_whole(susceptibles, "susceptibles", min = 0)
    if (susceptibles != n - 1) {
      stop_arg("susceptibles", "(", susceptibles, ") counts ",
               susceptibles - (n - 1), " never-infected individuals whose ",
               "groups `groups` does not give; give one row per ",
               "individual (`removals` NA for those never infected), or ",
               "their number in each group (one layer)")
    }
  }
  layers <- lapply(names(groups), function(name) {
    case_labels <- as.character(groups[[name]])
    all_levels <- if (is.factor(groups[[name]])) levels(groups[[name]]) else
      sort(unique(case_labels))
    if (!is.null(counts)) all_levels <- union(all_levels, names(counts))
    codes <- match(case_labels, all_levels)
    never <- numeric(length(all_levels))
    if (!is.null(counts)) never[match(names(counts), all_levels)] <- counts
    sizes <- tabulate(codes, length(all_levels)) + never
    names(sizes) <- all_levels
    sizes <- sizes[sizes > 0]
    check_layer_sizes(name, sizes)
    list(case = codes - 1L, never = as.double(never), levels = all_levels)
  })
  names(layers) <- names(groups)
  population <- n + if (is.null(counts)) 0 else sum(counts)
  list(removals = removals, layers = layers, population = population)
}

# The mean number of others in an individual's group, per layer.
layer_contacts <- function(layers, population) {
  vapply(layers, function(layer) {
    sizes <- tabulate(layer$case + 1L, length(layer$never)) + layer$never
    sum(sizes * (sizes - 1)) / population
  }, 0)
}

# The priors' slots: the period's (as without groups), the community's
# rate and one per layer, each on its reproduction number by default.
grouped_prior_slots <- function(period, layer_names,
                                slots = labelled_prior_slots(period)) {
  slots$beta$default <- group_rate_default()
  slots$beta$what <- "community reproduction number"
  for (name in layer_names) {
    slots[[paste0("layer_", name)]] <- list(
      native = paste0("infection_rate_", name),
      alternative = paste0("R0_", name), family = "gamma",
      default = group_rate_default(), chain = paste0("beta_", name),
      what = paste0("reproduction number within ", name))
  }
  slots
}

# The chains of a structured fit: the homogeneous ones, each layer's rate
# and the share of the infections caused in each layer.
grouped_layout <- function(period, layer_names) {
  layout <- labelled_layout(period)
  L <- length(layer_names)
  rates <- stats::setNames(paste0("layerRate", seq_len(L)),
                           paste0("beta_", layer_names))
  shares <- stats::setNames(paste0("share", 0:L),
                            paste0("share_", c("community", layer_names)))
  layout$chains <- c(layout$chains, rates, shares)
  layout$init_names <- c(layout$init_names,
                         paste0("infection_rate_", layer_names))
  layout
}

# The structured model's fit: sir_mcmc() with `groups`.
grouped_sir_mcmc <- function(removals, susceptibles, groups, period,
                             shape_sampler, engine, iterations, burn_in,
                             thin, priors, init, infected_before,
                             update_infection_times, seed, chains,
                             keep_times, move_fraction, removal_column) {
  engine <- match_choice(engine, c("labelled", "ordered"), "engine")
  if (engine != "labelled") {
    stop_arg("groups", "applies to engine = \"labelled\" only")
  }
  shape_sampler <- match_choice(shape_sampler, c("slice", "arms"),
                                "shape_sampler")
  if (shape_sampler != "slice") {
    stop_arg("shape_sampler", "\"", shape_sampler, "\" is available with ",
             "engine = \"ordered\" only")
  }
  if (!is.null(infected_before)) {
    stop_arg("infected_before", "applies to engine = \"ordered\" only")
  }
  if (!identical(move_fraction, 1)) {
    stop_arg("move_fraction", "must be 1 with `groups`: every case is ",
             "moved in each sweep")
  }
  population <- group_population(removals, susceptibles, groups,
                                 removal_column)
  data <- removal_data(population$removals, removal_column, min_length = 2)
  susceptibles <- population$population - 1
  check_removal_scale(data, susceptibles)
  period <- match_choice(period, c("exponential", "gamma", "weibull"),
                         "period")
  run <- check_run_length(iterations, burn_in, thin, labelled_run_defaults)
  if (run$thin > run$iterations - run$burn_in) {
    stop_arg("thin", "(", run$thin, ") must not exceed `iterations` - ",
             "`burn_in` (", run$iterations - run$burn_in, ") so that some ",
             "draws are kept")
  }
  update_infection_times <- check_flag(update_infection_times,
                                       "update_infection_times")
  seed <- check_seed(seed)
  chains <- check_whole(chains, "chains", min = 1)

  layer_names <- names(population$layers)
  L <- length(layer_names)
  layout <- grouped_layout(period, layer_names)
  set <- resolve_labelled_priors(priors,
                                 grouped_prior_slots(period, layer_names))
  native_priors <- native_prior_constants(
    set, c("beta", "rate", "shape", paste0("layer_", layer_names)))
  keep_times <- resolve_keep_times(keep_times, length(data$sorted), run,
                                   chains)
  check_run_memory(run, chains, length(data$sorted), 1, keep_times)

  origin <- data$sorted[1]
  shifted <- data$sorted - origin
  n <- length(shifted)
  N <- population$population
  # Groups in the sampler's case order (sorted removals).
  native_groups <- lapply(population$layers, function(layer) {
    list(case = as.integer(layer$case[data$order]),
         neverInfected = layer$never)
  })
  names(native_groups) <- NULL
  contacts <- layer_contacts(population$layers, N)
  warn_uninformative_data(shifted, susceptibles)

  given <- chain_inits(init, chains, function(init) {
    init <- merge_options(init, empty_options(layout$init_names), "init")
    times <- case_times_in_days(init$infection_times, data,
                                "init$infection_times")
    rates <- lapply(c("infection_rate",
                      paste0("infection_rate_", layer_names)), function(key) {
      if (is.null(init[[key]])) NULL else
        check_positive(init[[key]], paste0("init$", key))
    })
    list(shape = if (period == "exponential" ||
                     is.null(init$infectious_shape)) NULL
                 else start_shape()$check(init$infectious_shape,
                                          "init$infectious_shape"),
         rate = if (is.null(init[[layout$rate_name]])) NULL else
           check_positive(init[[layout$rate_name]],
                          paste0("init$", layout$rate_name)),
         rates = rates,
         times = if (!is.null(times)) {
           check_labelled_start(times - origin, shifted, N,
                                "init$infection_times")
         })
  })
  model_list <- list(period = period_code(period),
                     groups = native_groups,
                     priors = as.double(native_priors$constants),
                     priorKinds = native_priors$kinds)

  runner <- function(chain, dispersed, progress) {
    start <- given[[chain]]
    times <- if (is.null(start$times)) random_labelled_start(shifted, N) else
      start$times
    shape <- if (period == "exponential") 1 else if (!is.null(start$shape))
      start$shape else if (dispersed) dispersed_shape() else 1
    rate <- if (is.null(start$rate)) {
      labelled_start_rate(period, shape, mean(shifted - times))
    } else start$rate
    pressures <- grouped_terms(times, shifted, N, native_groups,
                               rep(1, L + 1), 1, 1, 0L)$pressure
    state <- list(infectionTimes = as.double(times), rate = rate,
                  shape = shape)
    for (l in 0:L) {
      value <- start$rates[[l + 1]]
      if (is.null(value)) {
        # Each layer's maximum-likelihood rate if it alone caused an equal
        # share of the infections.
        value <- (n - 1) / ((L + 1) * max(pressures[l + 1],
                                          pressures[1] / N))
        if (dispersed) value <- dispersed_rate(value)
      }
      state[[if (l == 0) "beta" else paste0("layerRate", l)]] <- value
    }
    setup <- list(model = "grouped SIR", removals = as.double(shifted),
                  population = as.double(N), model_list = model_list,
                  options = list(updateTimes = update_infection_times,
                                 resume = 0))
    pointer <- .Call(C_groupedSIRChain, setup$removals, setup$population,
                     setup$model_list, state, setup$options)
    setup$times <- list(origin = origin, order = data$order)
    native <- run_labelled_chain(pointer, run, keep_times, progress,
                                 times = setup$times)
    native$setup <- setup
    native$done <- run$iterations
    do.call(grouped_sir_chain_fit, c(list(native, run), build))
  }
  build <- list(layout = layout, data = data, susceptibles = susceptibles,
                origin = origin, priors = user_priors(set), prior_set = set,
                keep_times = keep_times,
                groups = list(layers = population$layers,
                              contacts = contacts, population = N))
  fit <- sample_chains(runner, chains, seed, run, data)
  fit$continuation <- list(build = "grouped_sir_chain_fit", args = build,
                           keep_times = keep_times, data = data)
  fit
}

# One chain's structured fit from its native result.
grouped_sir_chain_fit <- function(native, run, layout, data, susceptibles,
                                  origin, priors, keep_times, prior_set,
                                  groups) {
  fit <- labelled_sir_chain_fit(native, run, layout, data, susceptibles,
                                origin, priors, keep_times, prior_set)
  fit$groups <- groups
  state <- native$finalState
  for (l in seq_along(groups$layers)) {
    fit$final_state[[paste0("infection_rate_", names(groups$layers)[l])]] <-
      state[[paste0("layerRate", l)]]
  }
  fit
}

# Per-layer pressures and the log-likelihood of a complete history, on the
# sampler's scale: `groups` as the native chain takes them.
grouped_terms <- function(infection, removal, population, groups, beta,
                          rate, shape, period) {
  out <- .Call(C_groupedLoglikSIR, as.double(infection), as.double(removal),
               as.double(population), groups, as.integer(period),
               as.double(c(beta, rate, shape)))
  L <- length(groups)
  list(log_likelihood = out[1], pressure = out[2 + 0:L],
       feasible = out[L + 3] == 1)
}

# The reproduction number of each layer, draw by draw: its rate times its
# contacts times the mean infectious period; and their sum, the R0 of a
# structured fit.
layer_reproduction_numbers <- function(fit, parameters, mean_period) {
  groups <- fit$groups
  out <- cbind(parameters[, "beta"] * (groups$population - 1) * mean_period)
  for (l in seq_along(groups$layers)) {
    name <- names(groups$layers)[l]
    out <- cbind(out, parameters[, paste0("beta_", name)] *
                   groups$contacts[[l]] * mean_period)
  }
  colnames(out) <- paste0("R_", c("community", names(groups$layers)))
  out
}

# One outbreak of the structured model from one initial case chosen at
# random: `membership` is the population's group code in each layer (one
# row per individual, one column per layer), `beta` the community's and
# the layers' rates; each case is infectious from the end of its latent
# period (none for SIR, where draw_latent() is 0 and draws nothing) to its
# removal. Between events the infection hazard of every susceptible is
# constant; the next infection picks a layer by its share of the total
# hazard, a group of it by its infectives times its susceptibles, and a
# susceptible of that group at random.
simulate_grouped_outbreak <- function(membership, beta, draw_period,
                                      draw_latent = function() 0) {
  N <- nrow(membership)
  L <- ncol(membership)
  susceptible <- rep(TRUE, N)
  infection <- onset <- removal <- rep(NA_real_, N)
  infectious <- rep(FALSE, N)
  groups <- lapply(seq_len(L), function(l) max(membership[, l]))
  infective_in <- lapply(groups, function(G) numeric(G))
  susceptible_in <- lapply(seq_len(L), function(l) {
    tabulate(membership[, l], groups[[l]])
  })
  become_infectious <- function(i, by) {
    infectious[i] <<- by > 0
    for (l in seq_len(L)) {
      g <- membership[i, l]
      infective_in[[l]][g] <<- infective_in[[l]][g] + by
    }
  }
  infect <- function(i, now) {
    susceptible[i] <<- FALSE
    infection[i] <<- now
    onset[i] <<- now + draw_latent()
    removal[i] <<- onset[i] + draw_period()
    for (l in seq_len(L)) {
      g <- membership[i, l]
      susceptible_in[[l]][g] <<- susceptible_in[[l]][g] - 1
    }
    if (onset[i] <= now) become_infectious(i, 1)
  }
  infect(sample.int(N, 1), 0)
  now <- 0
  repeat {
    waiting <- which(!is.na(onset) & !infectious & removal > now &
                       onset > now)
    active <- which(infectious)
    if (!length(active) && !length(waiting)) break
    next_onset <- if (length(waiting)) waiting[which.min(onset[waiting])]
    next_removal <- if (length(active)) active[which.min(removal[active])]
    change <- min(onset[next_onset], removal[next_removal])
    S <- sum(susceptible)
    rates <- c(beta[1] * length(active) * S,
               vapply(seq_len(L), function(l) {
                 beta[l + 1] * sum(infective_in[[l]] * susceptible_in[[l]])
               }, 0))
    total <- sum(rates)
    wait <- if (total > 0) stats::rexp(1, total) else Inf
    if (now + wait < change) {
      now <- now + wait
      layer <- sample.int(L + 1, 1, prob = rates)
      pool <- if (layer == 1) which(susceptible) else {
        l <- layer - 1
        g <- sample.int(groups[[l]], 1,
                        prob = infective_in[[l]] * susceptible_in[[l]])
        which(susceptible & membership[, l] == g)
      }
      infect(pool[sample.int(length(pool), 1)], now)
    } else if (length(next_onset) && onset[next_onset] == change) {
      now <- change
      become_infectious(next_onset, 1)
    } else {
      now <- change
      become_infectious(next_removal, -1)
    }
  }
  cases <- which(!is.na(infection))
  list(infection = infection[cases], latency = onset[cases],
       removal = removal[cases], individual = cases)
}

# Every individual's group code in each layer: the cases (in the user's
# order) first, then the never-infected of each group.
group_membership <- function(groups) {
  sapply(groups$layers, function(layer) {
    c(layer$case + 1L, rep(seq_along(layer$never), layer$never))
  })
}
