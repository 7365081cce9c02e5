# Line lists through sir_mcmc() and seir_mcmc(): what is refused, naming
# the case and the columns, and what every kept draw respects.

# Five cases removed on days 0 to 12 of a village of 20.
line_list <- function() {
  data.frame(removal = c(0, 3, 5, 8, 12),
             onset = c(NA, 1, NA, 4.5, NA),
             earliest = c(-6, NA, 0, NA, 7),
             latest = c(-1, NA, 4, NA, 11))
}

test_that("contradictory or malformed line lists are refused, naming the case and the columns", {
  d <- line_list()
  late <- d
  late$onset[4] <- 9
  reversed <- d
  reversed$earliest[3] <- 4.5
  outside <- d
  outside$earliest[2] <- 2
  outside$latest[2] <- 2.5
  dates <- transform(d, removal = as.Date("2024-03-01") + removal)
  # Case 2 can only be infected between 5 and 6, when nobody else is
  # infectious, and case 1 only before 0, when case 2 is not yet.
  stranded <- data.frame(removal = c(0, 10), earliest = c(NA, 5),
                         latest = c(NA, 6))
  cases <- list(
    list(quote(sir_mcmc(d, 19, onset = "start")), "column \"start\""),
    list(quote(sir_mcmc(d$removal, 19, onset = "onset")),
         "`removals` is not a data frame"),
    list(quote(sir_mcmc(late, 19, onset = "onset")),
         "case 4: `onset` \\(column \"onset\"\\) \\(9\\) is not before its removal \\(8\\)"),
    list(quote(sir_mcmc(reversed, 19, onset_window = c("earliest", "latest"))),
         "case 3: `onset_window` \\(column \"earliest\"\\) 4.5 is after `onset_window` \\(column \"latest\"\\) 4"),
    list(quote(sir_mcmc(outside, 19, onset = "onset",
                        infection_window = c("earliest", "latest"))),
         "case 2: `infection_window` \\(column \"earliest\"\\) \\(2\\) is after `onset` \\(column \"onset\"\\) \\(1\\)"),
    list(quote(seir_mcmc(transform(d, earliest = c(-6, 1.5, 0, NA, 7),
                                   latest = c(-1, 2, 4, NA, 11)), 19,
                         onset = "onset",
                         infection_window = c("earliest", "latest"))),
         "case 2: the infection window .* leaves no time before the start of infectiousness"),
    list(quote(seir_mcmc(transform(d, onset = c(NA, 1, 1, 4.5, NA)), 19,
                         latent = latent_fixed(2), onset = "onset",
                         infection_window = c("earliest", "latest"))),
         "case 3:.*fixed latent period of 2"),
    list(quote(sir_mcmc(dates, 19, onset = "onset")),
         "`onset` \\(column \"onset\"\\) must hold Date times like the removals"),
    list(quote(sir_mcmc(d, 19, onset = c(1, 2))),
         "`onset` must hold one time per case \\(5\\), not 2"),
    list(quote(sir_mcmc(d, 19, onset = c(NA, Inf, NA, NA, NA))),
         "`onset` must be finite or NA"),
    list(quote(sir_mcmc(d, 19, onset_window = "earliest")),
         "`onset_window` must be two column names"),
    list(quote(sir_mcmc(d, 19, onset_window = list(1, 2, 3))),
         "`onset_window` must be two column names"),
    list(quote(sir_mcmc(stranded, 19, infection_window = c("earliest", "latest"))),
         "no possible history within the line list's windows: the times given for case 2"),
    list(quote(sir_mcmc(d, 19, onset = "onset", engine = "ordered")),
         "`onset` needs the labelled engine"),
    list(quote(seir_mcmc(d, 19, latent = latent_fixed(1), onset = "onset",
                         engine = "ordered")),
         "`onset` needs the labelled engine"),
    list(quote(sir_mcmc(d, 19, rounded_to_day = "yes")), "rounded_to_day"),
    list(quote(sir_mcmc(d, 19, infection_window = c("earliest", "latest"),
                        init = list(infection_times = c(-20, -17, -15, -12,
                                                        -8)))),
         "init\\$infection_times.*puts case 1 outside its window"),
    list(quote(seir_mcmc(d, 19, onset = "onset",
                         init = list(infection_times = c(-30, -17, -15, -12,
                                                         -8),
                                     latency_times = c(-25, 2, 4, 7, 11)))),
         "init\\$latency_times.*puts case 2 outside its window")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]])[1])
  }
})

test_that("every kept draw keeps the known times and the windows", {
  d <- line_list()
  inside <- function(x, lo, hi) {
    all(x >= rep(lo, each = nrow(x)) - 1e-12 &
          x <= rep(hi, each = nrow(x)) + 1e-12, na.rm = TRUE)
  }
  window_lo <- ifelse(is.na(d$earliest), -Inf, d$earliest)
  window_hi <- ifelse(is.na(d$latest), Inf, d$latest)
  known <- !is.na(d$onset)
  for (period in c("exponential", "gamma", "weibull")) {
    fit <- sir_mcmc(d, 19, period = period, onset = "onset",
                    infection_window = c("earliest", "latest"),
                    iterations = 1500, keep_times = TRUE, chains = 2,
                    seed = 2)
    x <- fit$infection_draws
    expect_true(all(x[, known] == rep(d$onset[known], each = nrow(x))),
                label = paste(period, "known"))
    expect_true(inside(x, window_lo, window_hi), label = period)
  }
  latents <- list(latent_exponential(), latent_gamma(),
                  latent_exponential(mean = 1), latent_fixed(2))
  for (latent in latents) {
    fit <- seir_mcmc(d, 19, latent = latent, onset = "onset",
                     infection_window = c("earliest", "latest"),
                     iterations = 1500, keep_times = TRUE, chains = 2,
                     seed = 2)
    label <- format(latent)
    ons <- fit$latency_draws
    expect_true(all(ons[, known] == rep(d$onset[known], each = nrow(ons))),
                label = label)
    expect_true(inside(fit$infection_draws, window_lo, window_hi),
                label = label)
  }
})

test_that("dates work as columns, onsets to the day stay within their day", {
  d <- line_list()
  start <- as.Date("2024-03-01")
  dates <- data.frame(removal = start + d$removal,
                      onset = start + floor(d$onset))
  fit <- seir_mcmc(dates, 19, onset = "onset", rounded_to_day = TRUE,
                   iterations = 1500, keep_times = TRUE, chains = 2, seed = 3)
  known <- !is.na(d$onset)
  ons <- fit$latency_draws[, known]
  day <- rep(as.double(start) + floor(d$onset[known]), each = nrow(ons))
  expect_true(all(ons >= day & ons <= day + 1))
  # Not all on one time: the onsets move within their days.
  expect_gt(min(apply(ons, 2, stats::sd)), 0)
  expect_s3_class(fit$latency_times, "Date")
  # A fit with removals to the day is not continued (its removals are not
  # kept), one with windows is, within them.
  expect_error(update(fit, 100), "rounded_to_day = TRUE")
  fit <- sir_mcmc(d, 19, onset = "onset", iterations = 500, chains = 1,
                  keep_times = TRUE, seed = 4)
  more <- update(fit, 500)
  x <- more$infection_draws
  expect_true(all(x[, known] == rep(d$onset[known], each = nrow(x))))
})
