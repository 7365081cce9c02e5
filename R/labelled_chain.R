# Running one chain of a labelled sampler in pieces. The native chain
# (set up by C_labelledSIRChain or C_labelledSEIRChain, held by an external
# pointer) keeps its state between the pieces, and each piece reads R's
# generator and writes it back, so the pieces draw exactly what one run
# would. Between two pieces R code runs: a user interrupt is raised there
# as R's own interrupt, with no C++ code on the stack, and progress is
# reported within the chain.

# Seconds a piece aims to take: short enough that an interrupt answers at
# once, long enough that the pieces cost nothing.
chain_piece_seconds <- 0.1

# Runs iterations resume + 1 .. run$iterations of the chain held by
# `chain` (resume > 0 continues an earlier run of the same chain, numbered
# on), calling progress(k) after every piece of k iterations. Returns the
# native result: one vector per recorded value (beta, ..., logLikelihood),
# the mean times of each kind (`infectionTimes`, `onsetTimes`), the kept
# times (`infectionDraws`, `onsetDraws`, when `keep_times`), the counts of
# moves (`proposals`, `accepted`), `finalState`, the chain's last state
# in the names the native set-up takes, `recorded`, the names of the
# recorded values, and `stream`, R's generator after the chain's last
# draw (where a continuation of the chain starts).
# `keep_times` is 0 (no times kept), 1 (the times of every kept draw) or
# k (those of every k-th kept draw, counted from the first of the whole
# run, `kept_before` of them made by an earlier run of the chain): pieces
# hand back the times of all their kept draws, and only every k-th stays,
# so that the kept times never take more than their share.
# `times` (the setup's): the times that stay are written, piece by piece,
# into one matrix per kind allocated up front, in the user's case order
# and days (`order`, the user's case of each sorted one, and `origin`, the
# days of time 0), so that a fit holds that one matrix and no copy of it.
run_labelled_chain <- function(chain, run, keep_times, progress,
                               resume = 0, kept_before = 0, times = NULL) {
  run_vector <- as.double(c(run$iterations, run$burn_in, run$thin))
  # Tests fix the piece length (to show that pieces do not change the
  # draws) and look in after each piece.
  fixed_size <- getOption("contagium.piece_iterations")
  after_piece <- getOption("contagium.after_piece")
  size <- if (is.null(fixed_size)) 8 else fixed_size
  pieces <- list()
  stream <- NULL
  kept_until <- function(last) {
    if (last > run$burn_in) (last - run$burn_in) %/% run$thin else 0
  }
  # Kept draws kept_before + 1 .. kept_before + kept of the whole run come
  # from this one; those r with (r - 1) %% keep_times == 0 keep their times.
  kept <- kept_until(run$iterations) - kept_until(resume)
  times_rows <- if (keep_times > 0) {
    (kept_before + kept - 1) %/% keep_times -
      (kept_before - 1) %/% keep_times
  } else 0
  draws <- list()
  filled <- 0
  origin <- if (is.null(times)) 0 else times$origin
  first <- resume + 1
  while (first <= run$iterations) {
    last <- min(run$iterations, first + size - 1)
    started <- proc.time()[["elapsed"]]
    piece <- .Call(C_labelledChunk, chain, as.double(c(first, last)),
                   run_vector, keep_times > 0)
    if (keep_times > 1) {
      rows <- kept_before + seq_len(nrow(piece$values))
      kept_before <- kept_before + nrow(piece$values)
      piece$times <- lapply(piece$times, function(times) {
        times[(rows - 1) %% keep_times == 0, , drop = FALSE]
      })
    }
    .Call(C_labelledInterrupt)
    # Progress handlers run R code that might draw random numbers; the
    # chain's stream must not see them.
    stream <- get(".Random.seed", envir = globalenv())
    if (keep_times > 0) {
      for (kind in names(piece$times)) {
        x <- piece$times[[kind]]
        if (is.null(draws[[kind]])) {
          draws[[kind]] <- matrix(0, times_rows, ncol(x))
        }
        columns <- if (is.null(times)) seq_len(ncol(x)) else times$order
        if (nrow(x) > 0) {
          draws[[kind]][filled + seq_len(nrow(x)), columns] <- x + origin
        }
      }
      if (length(piece$times)) filled <- filled + nrow(piece$times[[1]])
    }
    piece$times <- NULL
    pieces[[length(pieces) + 1L]] <- piece
    progress(last - first + 1)
    if (!is.null(after_piece)) after_piece(last)
    assign(".Random.seed", stream, envir = globalenv())
    if (is.null(fixed_size)) {
      took <- proc.time()[["elapsed"]] - started
      size <- if (took <= 0) size * 4 else
        size * min(4, max(0.25, chain_piece_seconds / took))
      size <- max(1, floor(size))
    }
    first <- last + 1
  }
  state <- .Call(C_labelledChainState, chain)
  values <- do.call(rbind, lapply(pieces, `[[`, "values"))
  native <- lapply(colnames(values), function(name) values[, name])
  names(native) <- colnames(values)
  kinds <- names(state$meanTimes)
  for (kind in kinds) {
    native[[paste0(kind, "Times")]] <- state$meanTimes[[kind]]
  }
  for (kind in kinds) {
    native[paste0(kind, "Draws")] <- list(if (keep_times > 0) {
      if (is.null(draws[[kind]])) matrix(0, 0, length(state$times[[kind]]))
      else draws[[kind]]
    })
  }
  native$proposals <- state$proposals
  native$accepted <- state$accepted
  final <- state$times
  names(final) <- paste0(kinds, "Times")
  parameters <- setdiff(names(state$values), "logLikelihood")
  # The tuned steps go with the state, so that a continuation keeps them.
  native$finalState <- c(final, as.list(state$values[parameters]),
                         list(steps = state$steps))
  native$recorded <- colnames(values)
  native$stream <- stream
  native
}

# Continues one chain of a labelled fit from the native result of its
# earlier run, `native` (with its `setup`, the arguments that set the
# chain up): a new chain from the final state, resuming the numbering of
# the iterations and drawing from the saved stream, run to
# run$iterations. Returns the native result of the whole run, as one run
# of that length would give it.
continue_labelled_chain <- function(native, run, keep_times, progress) {
  setup <- native$setup
  done <- native$done
  options <- setup$options
  options$resume <- as.double(done)
  chain <- if (setup$model == "grouped SIR") {
    .Call(C_groupedSIRChain, setup$removals, setup$population,
          setup$model_list, native$finalState, options)
  } else if (setup$model == "grouped SEIR") {
    .Call(C_groupedSEIRChain, setup$removals, setup$population,
          setup$model_list, native$finalState, options)
  } else if (setup$model == "SIR") {
    .Call(C_labelledSIRChain, setup$removals, setup$population,
          setup$model_list, native$finalState, options)
  } else {
    .Call(C_labelledSEIRChain, setup$removals, setup$population,
          setup$model_list, native$finalState, options)
  }
  assign(".Random.seed", native$stream, envir = globalenv())
  more <- run_labelled_chain(chain, run, keep_times, progress,
                             resume = done,
                             kept_before = length(native$logLikelihood),
                             times = setup$times)
  append_labelled_native(native, more, run)
}

# The native result of a run followed by that of its continuation.
append_labelled_native <- function(before, after, run) {
  kept_before <- length(before$logLikelihood)
  kept_after <- length(after$logLikelihood)
  all <- after
  for (name in after$recorded) all[[name]] <- c(before[[name]], after[[name]])
  for (name in grep("Times$", names(after), value = TRUE)) {
    all[[name]] <- (before[[name]] * kept_before +
                      after[[name]] * kept_after) / (kept_before + kept_after)
  }
  for (name in grep("Draws$", names(after), value = TRUE)) {
    all[name] <- list(if (!is.null(after[[name]]))
      rbind(before[[name]], after[[name]]))
  }
  all$proposals <- before$proposals + after$proposals
  all$accepted <- before$accepted + after$accepted
  all$setup <- before$setup
  all$done <- run$iterations
  all
}
