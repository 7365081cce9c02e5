# The pointer-argument (.C) routines trust the counts they are given; the
# package reaches them only through their checked twin, which refuses short
# vectors, unequal counts and wrong types before the routine runs, and
# returns the arguments after the call, named as given (as .C does).
pointer_call <- function(routine, ...) {
  .Call(C_pointer_call_checked, routine, list(...))
}
