#' Continue the chains of a fit
#'
#' Runs every chain of a labelled fit for more iterations, each from its
#' final state and with its own random stream where the fit left it, and
#' returns the fit with the new draws appended to the chains (and to the
#' kept infection times), the mean times and move counts over the whole
#' run, and the convergence diagnostics computed again. The result is the
#' fit that one run of the summed length would have given with the same
#' seed: the same draws (to rounding, in the rare case that the running
#' sums of the pressure differ in their last bits from sums made afresh).
#'
#' @param object A fit of [sir_mcmc()] or [seir_mcmc()] with
#'   `engine = "labelled"` (the default).
#' @param iterations The number of iterations (sweeps) to add, a whole
#'   number of at least 1. Burn-in and thinning stay those of the fit.
#'   A longer run beyond `.Machine$integer.max` iterations, or one whose
#'   draws would need more memory than
#'   `getOption("contagium.max_chain_memory", 8e9)` bytes, is refused
#'   before any chain goes on.
#' @param ... Not used; an error when given.
#' @return A `contagium_fit` whose run is `iterations` longer.
#' @examples
#' # A run too short to converge (it warns), made longer
#' fit <- sir_mcmc(abakaliki$removal_day, susceptibles = 119,
#'                 iterations = 1500, burn_in = 500, chains = 2, seed = 1)
#' longer <- update(fit, iterations = 1500)
#' longer$run$iterations
#' nrow(as.matrix(longer$chains[[1]]))
#' @importFrom stats update
#' @export
update.contagium_fit <- function(object, iterations, ...) {
  extra <- list(...)
  if (length(extra)) {
    name <- names(extra)[1]
    if (is.null(name) || !nzchar(name)) name <- "..."
    stop_arg(name, "is not an argument of update(): ",
             "a fit is continued with its own model and run settings, only ",
             "`iterations` more")
  }
  continuation <- object$continuation
  if (is.null(continuation)) {
    stop_arg("object", "must be a fit of the labelled engine: ",
             "update() continues labelled chains only (this fit's engine ",
             "is \"", if (is.null(object$engine)) "ordered" else
               object$engine, "\")")
  }
  if (!is.null(object$observed_until)) {
    stop_arg("object", "is a fit of an outbreak observed until a given time ",
             "(`observed_until`), which update() does not continue: fit it ",
             "again with more `iterations`")
  }
  if (missing(iterations)) {
    stop_arg("iterations", "is missing: give the number of iterations to add")
  }
  iterations <- check_whole(iterations, "iterations", min = 1)
  natives <- if (object$n_chains == 1L) list(object$native) else
    object$native
  refuse_rounded_removals(natives[[1]]$setup)
  run <- object$run
  total <- as.double(run$iterations) + iterations
  if (total > .Machine$integer.max) {
    stop_arg("iterations", "(", format(iterations, big.mark = ","),
             ") added to the fit's ", format(run$iterations, big.mark = ","),
             " make ", format(total, big.mark = ",", scientific = FALSE),
             ", beyond the longest run the samplers count, ",
             format(.Machine$integer.max, big.mark = ","), " iterations")
  }
  run$iterations <- run$iterations + iterations
  # The longer run must fit as a new one would, before any chain goes on.
  check_run_memory(run, object$n_chains, length(continuation$data$sorted),
                   if (identical(object$model, "SEIR")) 2 else 1,
                   continuation$keep_times)
  build <- get(continuation$build, mode = "function")
  runner <- function(chain, dispersed, progress) {
    native <- continue_labelled_chain(natives[[chain]], run,
                                      continuation$keep_times, progress)
    do.call(build, c(list(native, run), continuation$args))
  }
  streams <- lapply(natives, `[[`, "stream")
  fits <- run_chains(runner, object$n_chains, NULL, iterations,
                     streams = streams)
  fit <- combine_chains(fits, continuation$data)
  fit$continuation <- continuation
  warn_convergence(fit)
  fit
}
