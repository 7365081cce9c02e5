test_that("progress marks follow the iteration count", {
  inputs <- exp_sir_inputs(verbose = 1L)
  lines <- function(counts, every) {
    paste0(strrep(".", counts), "   ", every * seq_along(counts), "\n",
           collapse = "")
  }
  # 50 iterations: a dot after each, a count after every fifth.
  out50 <- capture.output(out <- call_exp_sir(inputs, 50L))
  table <- "^ ?[0-9]+  +-?[0-9.]+ +[0-9]+$"
  marks50 <- paste0(out50[!grepl(table, out50)], "\n", collapse = "")
  expect_identical(marks50, lines(rep(5, 10), 5))
  # 150: a dot after every second, a count after every fifteenth.
  out150 <- capture.output(out <- call_exp_sir(inputs, 150L))
  marks150 <- paste0(out150[!grepl(table, out150)], "\n", collapse = "")
  expect_identical(marks150, lines(rep(c(7, 8), 5), 15))
  # Then the final table, one line per case.
  expect_length(grep(table, out150), 4)
})

test_that("verbose 2 prints the final table but no progress marks", {
  out <- capture.output(res <- call_exp_sir(exp_sir_inputs(verbose = 2L), 50L))
  expect_length(out, 4)
  expect_match(out[1], "^ 0  +-?[0-9]+\\.[0-9]{4}    0$")
  expect_match(out[4], "^ 3  +-?[0-9]+\\.[0-9]{4}    5$")
  expect_length(capture.output(res <- call_exp_sir(exp_sir_inputs(), 50L)), 0)
})

test_that("a name given twice is read from its first element", {
  inputs <- exp_sir_inputs()
  inputs$settings <- c(list(verbose = 0L), inputs$settings[-1],
                       list(verbose = 1L))
  expect_length(capture.output(res <- call_exp_sir(inputs, 50L)), 0)
})

test_that("run length decides which iterations are kept", {
  inputs <- exp_sir_inputs()
  none <- call_exp_sir(inputs, iterations = 0L, sampleSize = 1L)
  expect_identical(none$acceptanceRate, 0L)
  expect_equal(none$infectionTimes, rep(0, 4))

  unkept <- call_exp_sir(inputs, iterations = 10L, burnIn = 20L,
                         sampleSize = 1L)
  expect_equal(unkept$infectionTimes, rep(0, 4))

  # burnIn 0 keeps iterations 1, 2, ... in slots 1, 2, ...
  set.seed(4)
  from0 <- call_exp_sir(inputs, 20L, burnIn = 0L, sampleSize = 21L)
  set.seed(4)
  from1 <- call_exp_sir(inputs, 20L, burnIn = 1L, sampleSize = 20L)
  expect_identical(from0$infRateSIR[-1], from1$infRateSIR)
  expect_identical(from0$logLikelihood[-1], from1$logLikelihood)

  # thin 3 from 5: iterations 5, 8, ..., 20 in slots 0 to 5
  set.seed(4)
  thinned <- call_exp_sir(inputs, 20L, burnIn = 5L, thin = 3L,
                          sampleSize = 6L)
  expect_identical(thinned$remRateSIR, from1$remRateSIR[seq(5, 20, 3)])
})

test_that("the result list has the documented names and shapes", {
  set.seed(1)
  out <- call_exp_sir(exp_sir_inputs(), 30L, sampleSize = 30L)
  expect_named(out, c("logLikelihood", "infRateSIR", "remRateSIR",
                      "infectionTimes", "acceptanceRate"))
  expect_length(out$infRateSIR, 30)
  expect_length(out$infectionTimes, 4)
  expect_type(out$acceptanceRate, "integer")
})

test_that("the sampler refuses arguments it cannot run on", {
  base <- exp_sir_inputs()
  broken <- function(edit) {
    inputs <- base
    edit(inputs)
  }
  cases <- list(
    list("infectedBeforeDay", function(x) {
      x$settings$infectedBeforeDay <- NULL; x }),
    list("infectedBeforeDay.*one element per removal time",
         function(x) { x$settings$infectedBeforeDay <- c(0, 1); x }),
    list("infectionTimes", function(x) {
      x$initialValues$infectionTimes <- c(-1, 0); x }),
    list("verbose", function(x) { x$settings$verbose <- "yes"; x }),
    list("missingInfectionTimes", function(x) {
      x$settings$missingInfectionTimes <- NA_integer_; x }),
    list("infectionRate.*length 2", function(x) {
      x$priors$infectionRate <- 1; x }),
    list("theta", function(x) { x$priors$theta <- 0L; x }),
    list("removalRate", function(x) {
      x$initialValues$removalRate <- NULL; x }),
    list("'settings' must be a named list", function(x) {
      x$settings <- 1:3; x }),
    list("'priors' must be a named list", function(x) {
      x$priors <- unname(x$priors); x }),
    list("'removalTimes'", function(x) {
      x$removalTimes <- as.character(x$removalTimes); x }),
    list("at least 2 removal times", function(x) {
      x$removalTimes <- 0; x$settings$infectedBeforeDay <- 0
      x$initialValues$infectionTimes <- -1; x }),
    list("initialSusceptibles", function(x) {
      x$initialSusceptibles <- NA_integer_; x })
  )
  for (case in cases) {
    expect_error(call_exp_sir(broken(case[[2]]), 10L), case[[1]],
                 label = case[[1]])
  }
  run_length <- list(
    list("'thin' must be at least 1", list(10L, 1L, 0L, 10L)),
    list("'sampleSize'.*last kept slot", list(10L, 1L, 1L, 9L)),
    list("'sampleSize'.*last kept slot", list(10L, 0L, 2L, 5L)),
    list("'iterations' must not be negative", list(-1L, 1L, 1L, 1L)),
    list("'iterations' must not be NA", list(NA_integer_, 1L, 1L, 1L)),
    list("'burnIn' must be a whole number", list(10L, 1.5, 1L, 10L))
  )
  for (case in run_length) {
    a <- case[[2]]
    expect_error(call_exp_sir(base, a[[1]], a[[2]], a[[3]], a[[4]]),
                 case[[1]], label = case[[1]])
  }
  # With the times fixed, one case is enough.
  one <- exp_sir_inputs(removals = 0, times = -1, missing = 0L, bounds = 0)
  expect_length(call_exp_sir(one, 5L)$infRateSIR, 5)
})
