# Most tests run short chains on purpose: the convergence warning is
# switched on where it is the subject (test-chains.R).
old_options <- options(contagium.check_convergence = FALSE)
withr::defer(options(old_options), teardown_env())
