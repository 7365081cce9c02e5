# `verbose = TRUE`, the same for every engine: progress marks while a
# chain runs (a dot every hundredth of its iterations, the count every
# tenth) and, when it ends, a table of the cases' mean infection times
# (and ends of latency) beside their removal times, one row per case in
# the order of the removals. The ordered samplers print these themselves,
# in their shifted time; the labelled chains print them here, in the
# removals' own time.

verbose_progress <- function(progress, iterations) {
  force(progress)
  every100 <- max(1, ceiling(iterations / 100))
  every10 <- max(1, ceiling(iterations / 10))
  done <- 0
  function(k) {
    steps <- done + seq_len(k)
    for (i in steps[steps %% every100 == 0]) {
      cat(".")
      if (i %% every10 == 0) cat("   ", i, "\n", sep = "")
    }
    done <<- done + k
    progress(k)
  }
}

# The table of one chain's fit (its times in the sorted case order).
print_mean_times <- function(fit) {
  removals <- as.double(fit$removals)
  columns <- list(case = seq_along(removals) - 1L,
                  infection = fit$infection_times,
                  latency = fit$latency_times, removal = removals)
  table <- as.data.frame(columns[!vapply(columns, is.null, NA)])
  print(format(table, digits = 6), row.names = FALSE)
  invisible(fit)
}
