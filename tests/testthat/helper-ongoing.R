# Plain-R arithmetic of an outbreak observed until `until`, written apart
# from the engine: the removed cases' infections `inf` (a matrix, one
# history per row), their removals `rem`, the unremoved cases' infections
# `unremoved` (the same in every row), removed at `until` for the
# pressure and the counts.

# The pressure as a double sum over infectives i and all individuals j of
# min(R_i, I_j) - min(I_i, I_j), never-infected j counting R_i - I_i.
ongoing_pressure <- function(inf, rem, population) {
  n <- length(rem)
  total <- (population - n) * colSums(rem - t(inf))
  for (i in seq_len(n)) {
    for (j in seq_len(n)) {
      total <- total + pmin(rem[i], inf[, j]) - pmin(inf[, i], inf[, j])
    }
  }
  total
}

# Infective counts: infections strictly before I_j minus removals
# strictly before it; the sum of log counts over positive ones, the number
# of zero counts.
ongoing_counts <- function(inf, rem) {
  n <- length(rem)
  log_counts <- zeros <- numeric(nrow(inf))
  for (j in seq_len(n)) {
    c_j <- rowSums(inf < inf[, j]) - rowSums(outer(inf[, j], rem, `>`))
    log_counts <- log_counts + ifelse(c_j > 0, log(pmax(c_j, 1)), 0)
    zeros <- zeros + (c_j <= 0)
  }
  list(log_counts = log_counts, zeros = zeros)
}

# The full history of each row: removed cases, then the unremoved ones.
ongoing_history <- function(inf, rem, unremoved, until) {
  inf <- matrix(inf, ncol = length(rem))
  un <- matrix(unremoved, nrow(inf), length(unremoved), byrow = TRUE)
  list(inf = cbind(inf, un), rem = c(rem, rep(until, length(unremoved))),
       removed = inf)
}

period_log_f <- list(
  exponential = function(d, p) dexp(d, p[1], log = TRUE),
  gamma = function(d, p) dgamma(d, p[2], p[1], log = TRUE),
  weibull = function(d, p) {
    # survival exp(-rate d^shape): scale rate^(-1 / shape)
    dweibull(d, p[2], p[1]^(-1 / p[2]), log = TRUE)
  })
period_log_s <- list(
  exponential = function(d, p) pexp(d, p[1], lower.tail = FALSE, log.p = TRUE),
  gamma = function(d, p) pgamma(d, p[2], p[1], lower.tail = FALSE,
                                log.p = TRUE),
  weibull = function(d, p) -p[1] * d^p[2])

# The log-likelihood at beta and the period's (rate, shape) `p`.
ongoing_loglik_r <- function(inf, rem, unremoved, until, population, period,
                             beta, p) {
  h <- ongoing_history(inf, rem, unremoved, until)
  n <- length(rem)
  m <- length(unremoved)
  counts <- ongoing_counts(h$inf, h$rem)
  pressure <- ongoing_pressure(h$inf, h$rem, population)
  periods <- rowSums(period_log_f[[period]](t(rem - t(h$removed)), p))
  if (ncol(h$removed) == 1L) periods <- period_log_f[[period]](rem - h$removed, p)
  survival <- sum(period_log_s[[period]](until - unremoved, p))
  value <- lchoose(population - n, m) + (n + m - 1) * log(beta) +
    counts$log_counts - beta * pressure + periods + survival
  ifelse(counts$zeros == 1, value, -Inf)
}

# The posterior at fixed parameters by importance sampling: m uniform on
# 0 .. max_m, the removed cases' periods from their distribution, the
# unremoved cases' elapsed periods exponential with twice the mean
# period. Returns the posterior means of summary(inf, elapsed) (one row
# per history) and of the indicators of m, with their standard errors.
ongoing_importance_posterior <- function(rem, until, population, period,
                                         beta, p, mean_period, max_m,
                                         draws, summary) {
  draw_period <- list(
    exponential = function(k) stats::rexp(k, p[1]),
    gamma = function(k) stats::rgamma(k, p[2], p[1]),
    weibull = function(k) stats::rweibull(k, p[2], p[1]^(-1 / p[2])))[[period]]
  n <- length(rem)
  weights <- values <- NULL
  for (m in 0:max_m) {
    d <- matrix(draw_period(n * draws), draws)
    inf <- t(rem - t(d))
    e <- matrix(stats::rexp(m * draws, 1 / (2 * mean_period)), draws)
    h <- cbind(inf, until - e)
    all_rem <- c(rem, rep(until, m))
    counts <- ongoing_counts(h, all_rem)
    pressure <- ongoing_pressure(h, all_rem, population)
    survival <- if (m) rowSums(period_log_s[[period]](e, p[1:2])) else 0
    proposal <- if (m) {
      rowSums(stats::dexp(e, 1 / (2 * mean_period), log = TRUE))
    } else 0
    lw <- lchoose(population - n, m) + (n + m - 1) * log(beta) +
      counts$log_counts - beta * pressure + survival - proposal
    lw[counts$zeros != 1] <- -Inf
    weights <- c(weights, exp(lw))
    s <- cbind(summary(inf, e),
               vapply(0:max_m, function(k) rep(as.numeric(m == k), draws),
                      numeric(draws)))
    values <- rbind(values, s)
  }
  colnames(values)[-seq_len(ncol(values) - max_m - 1)] <-
    paste0("p", 0:max_m)
  total <- sum(weights)
  mean <- colSums(weights * values) / total
  # the ratio estimator's standard error
  se <- sqrt(colSums(weights^2 * sweep(values, 2, mean)^2)) / total
  list(mean = mean, se = se)
}
