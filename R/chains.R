# Running several chains of one fit through the future framework.
#
# Every engine hands run_chains() a runner, function(chain, dispersed,
# progress), that runs one chain in the session it is called in and returns
# a single-chain contagium_fit:
# * `chain` is the chain's number;
# * `dispersed` is TRUE when the chain must draw its own random starting
#   state (several chains) and FALSE for the engine's default start (one
#   chain), so that the chains of one fit begin apart;
# * `progress(k)` reports k more iterations done (an engine that runs in
#   chunks calls it after each; others once at the end).
# Its per-case results (`infection_times`, `latency_times`, the draws
# matrices `infection_draws`, `latency_draws`, and the times of a
# `final_state`) are in the sorted case order
# and in days, as the samplers see them; combine_chains() puts them back
# in the user's order and units.
# The runner draws all its random numbers from R's generator, which holds
# the chain's own L'Ecuyer-CMRG stream when there are several chains. The
# backend is whatever future::plan() the user chose; the package writes no
# parallel code of its own.

# The whole multi-chain layer for one fit: runs the chains, gathers them
# into one contagium_fit in the user's case order and time units (`data`,
# from removal_data()), and warns about chains that have not converged.
sample_chains <- function(runner, chains, seed, run, data) {
  fits <- run_chains(runner, chains, seed, run$iterations)
  fit <- combine_chains(fits, data)
  warn_convergence(fit)
  fit
}

# `streams`, when given, are the chains' generator states to start from
# (update() continuing chains), instead of the ones `seed` sets.
run_chains <- function(runner, chains, seed, iterations, streams = NULL) {
  progress <- chain_progress(chains * iterations, environment())
  if (chains == 1L) {
    if (!is.null(streams)) {
      assign(".Random.seed", streams[[1]], envir = globalenv())
    } else if (!is.null(seed)) {
      set.seed(seed)
      arms_seed(seed)
    }
    return(list(runner(1L, dispersed = FALSE, progress = progress)))
  }
  if (is.null(streams)) streams <- chain_streams(chains, seed)
  # The chains use their own streams only: the session's generator is left
  # as it was after the draw (if any) that chose the streams.
  restore_rng <- save_rng()
  on.exit(restore_rng(), add = TRUE)
  running <- running_chains()
  completed <- FALSE
  on.exit(if (!completed) running$interrupt(), add = TRUE)
  on.exit(running$close(), add = TRUE)
  fits <- tryCatch(
    future.apply::future_lapply(
      seq_len(chains), function(chain) {
        running$enter(chain)
        on.exit(running$leave(chain))
        runner(chain, dispersed = TRUE, progress = progress)
      },
      future.seed = streams, future.packages = "contagium",
      future.scheduling = Inf, future.chunk.size = 1L),
    # Recent versions of future turn the user's interrupt into an error;
    # the caller gets it back as R's own interrupt.
    FutureInterruptError = function(condition) raise_user_interrupt())
  completed <- TRUE
  fits
}

raise_user_interrupt <- function() {
  tools::pskill(Sys.getpid(), tools::SIGINT)
  .Call(C_labelledInterrupt)
  stop("interrupted", call. = FALSE)  # where no signal could be sent
}

# One L'Ecuyer-CMRG stream per chain, all derived from `seed`, or from a
# number drawn from the session's generator when `seed` is NULL (so that
# set.seed() before the call fixes the chains). The session's generator
# kind and state are left as they were otherwise.
chain_streams <- function(chains, seed) {
  if (is.null(seed)) seed <- sample.int(.Machine$integer.max, 1L)
  restore_rng <- save_rng()
  on.exit(restore_rng())
  RNGkind("L'Ecuyer-CMRG")
  set.seed(seed)
  stream <- get(".Random.seed", envir = globalenv())
  streams <- vector("list", chains)
  for (chain in seq_len(chains)) {
    stream <- parallel::nextRNGStream(stream)
    streams[[chain]] <- stream
  }
  streams
}

# The session's generator kind and state, and a function that puts them
# back (future_lapply() moves them when it hands out the streams).
save_rng <- function() {
  had_seed <- exists(".Random.seed", envir = globalenv(), inherits = FALSE)
  old_seed <- if (had_seed) get(".Random.seed", envir = globalenv())
  old_kind <- RNGkind()
  function() {
    RNGkind(old_kind[1], old_kind[2], old_kind[3])
    if (had_seed) {
      assign(".Random.seed", old_seed, envir = globalenv())
    } else if (exists(".Random.seed", envir = globalenv(),
                      inherits = FALSE)) {
      rm(".Random.seed", envir = globalenv())
    }
  }
}

# A progressr progressor when progressr is installed (silent unless the
# user enables handlers), else a function that does nothing.
chain_progress <- function(steps, envir) {
  if (!requireNamespace("progressr", quietly = TRUE)) {
    return(function(k) invisible())
  }
  p <- progressr::progressor(steps = steps, envir = envir)
  function(k) p(amount = k)
}

# Which chains are running in processes on this machine, so that a run
# stopped by an error or an interrupt can interrupt them too instead of
# leaving workers computing chains nobody will read. Each chain, wherever
# it runs, leaves its process id in a directory of this session while it
# runs; chains on other machines (which do not share the directory and
# host name) are not tracked, and a chain running in this very session
# (plan(sequential)) is stopped by the interrupt itself.
running_chains <- function() {
  directory <- tempfile("contagium-chains-")
  dir.create(directory)
  host <- Sys.info()[["nodename"]]
  here <- Sys.getpid()
  file <- function(chain) file.path(directory, chain)
  # Written before the running chains are read, so that a chain that
  # starts while the run is being stopped either is found and stopped or
  # finds the marker itself (it looks after leaving its process id).
  stopping <- file.path(directory, "stopping")
  abandoned <- function() {
    stop("the run this chain belongs to has been stopped", call. = FALSE)
  }
  list(
    enter = function(chain) {
      if (Sys.info()[["nodename"]] != host || Sys.getpid() == here) {
        return(invisible())
      }
      # A worker that gets its chain only after the run was stopped (its
      # directory gone) has nothing to compute.
      if (!dir.exists(directory)) abandoned()
      writeLines(as.character(Sys.getpid()), file(chain))
      if (file.exists(stopping)) abandoned()
    },
    leave = function(chain) unlink(file(chain)),
    interrupt = function() {
      writeLines("", stopping)
      stopped <- FALSE
      chains <- setdiff(list.files(directory), basename(stopping))
      for (path in file.path(directory, chains)) {
        pid <- suppressWarnings(as.integer(readLines(path, warn = FALSE)))
        if (length(pid) == 1L && !is.na(pid)) {
          stopped <- tools::pskill(pid, tools::SIGTERM) || stopped
        }
      }
      # The plan's workers are started afresh, so that the plan stays
      # usable without the workers whose chains were stopped.
      if (stopped) {
        strategies <- future::plan("list")
        future::plan(strategies, substitute = FALSE, .skip = FALSE)
      }
    },
    close = function() unlink(directory, recursive = TRUE)
  )
}

# One fit from single-chain fits of the same model and run: the chains as a
# coda::mcmc (one chain) or coda::mcmc.list, the log-likelihoods as a
# vector or a draws x chains matrix, the acceptance counts per chain, the
# mean times averaged over chains (all chains keep as many draws) and the
# kept times of every draw stacked chain after chain (days: for dates,
# days since 1970-01-01).
combine_chains <- function(fits, data) {
  fit <- fits[[1]]
  per_chain <- function(name) lapply(fits, `[[`, name)
  mean_times <- function(name) {
    times <- per_chain(name)
    if (is.null(times[[1]])) return(NULL)
    in_user_time(Reduce(`+`, times) / length(times), data)
  }
  if (length(fits) > 1L) {
    fit$chains <- coda::mcmc.list(per_chain("chains"))
    fit$log_likelihood <- do.call(cbind, per_chain("log_likelihood"))
    fit$accepted <- unlist(per_chain("accepted"))
    fit$acceptance_rate <- unlist(per_chain("acceptance_rate"))
    # Counts of each kind of move (labelled SEIR fits), over all chains.
    if (!is.null(fit$moves)) fit$moves <- Reduce(`+`, per_chain("moves"))
    fit$native <- per_chain("native")
  }
  # The engines write the kept times in the user's case order already; one
  # chain's matrix is kept as it is, without a copy.
  stacked_draws <- function(name) {
    draws <- per_chain(name)
    if (is.null(draws[[1]])) return(NULL)
    if (length(draws) == 1L) draws[[1]] else do.call(rbind, draws)
  }
  fit$infection_times <- mean_times("infection_times")
  fit$latency_times <- mean_times("latency_times")
  fit$infection_draws <- stacked_draws("infection_draws")
  fit$latency_draws <- stacked_draws("latency_draws")
  fit$unremoved_draws <- unlist(per_chain("unremoved_draws"),
                                recursive = FALSE, use.names = FALSE)
  # A chain's last state, for continuing it through `init`: one per chain.
  if (!is.null(fit$final_state)) {
    states <- lapply(per_chain("final_state"), function(state) {
      for (name in intersect(c("infection_times", "latency_times"),
                             names(state))) {
        state[[name]] <- in_user_time(state[[name]], data)
      }
      if (!is.null(state$unremoved_times)) {
        state$unremoved_times <- data$clock$from_days(state$unremoved_times)
      }
      state
    })
    fit$final_state <- if (length(states) == 1L) states[[1]] else states
  }
  fit$removals <- data$clock$from_days(data$days)
  fit$clock <- data$clock
  fit$n_chains <- length(fits)
  fit
}
