# Argument checks shared by the exported functions. Each raises an error that
# names the argument as the user wrote it and says what was expected.

stop_arg <- function(arg, ...) {
  stop(sprintf("`%s` %s", arg, paste0(...)), call. = FALSE)
}

check_times <- function(x, arg, sorted = FALSE, min_length = 1L) {
  if (!is.numeric(x) || is.object(x)) {
    stop_arg(arg, "must be a numeric vector, not ", class(x)[1])
  }
  if (length(x) < min_length) {
    stop_arg(arg, "must hold at least ", min_length, " time",
             if (min_length > 1) "s", ", not ", length(x))
  }
  if (anyNA(x)) stop_arg(arg, "must not contain NA")
  if (!all(is.finite(x))) stop_arg(arg, "must hold finite times")
  if (sorted && is.unsorted(x)) {
    stop_arg(arg, "must be sorted in ascending order")
  }
  as.double(x)
}

check_whole <- function(x, arg, min = 0) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || !is.finite(x) ||
      x != round(x)) {
    stop_arg(arg, "must be a single whole number, not ", describe_value(x))
  }
  if (abs(x) > .Machine$integer.max) {
    stop_arg(arg, "must be a single whole number of at most ",
             .Machine$integer.max, " in size, not ", format(x))
  }
  if (x < min) stop_arg(arg, "must be at least ", min, ", not ", x)
  as.integer(x)
}

# A short description of a value the user gave, for messages.
describe_value <- function(x) {
  if (is.null(x)) return("NULL")
  if (is.object(x) || !is.atomic(x)) return(paste("a", class(x)[1]))
  if (length(x) != 1L) return(paste0("a ", typeof(x), " vector of length ",
                                     length(x)))
  if (is.character(x)) return(paste0('"', x, '"'))
  format(x)
}

describe_pair <- function(x) {
  if (is.numeric(x) && !is.object(x) && length(x) <= 4L) {
    return(paste0("c(", paste(format(x), collapse = ", "), ")"))
  }
  describe_value(x)
}

check_positive <- function(x, arg) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || !is.finite(x) ||
      x <= 0) {
    stop_arg(arg, "must be a single positive number, not ", describe_value(x))
  }
  as.double(x)
}

check_flag <- function(x, arg) {
  if (!is.logical(x) || length(x) != 1L || is.na(x)) {
    stop_arg(arg, "must be TRUE or FALSE, not ", describe_value(x))
  }
  x
}

# A gamma prior given as c(shape, rate). Zero shape and rate (the improper
# limit) are allowed: the full conditionals stay proper given the data.
check_prior_pair <- function(x, arg) {
  if (!is.numeric(x) || length(x) != 2L || anyNA(x) || !all(is.finite(x)) ||
      any(x < 0)) {
    stop_arg(arg, "must be a pair c(shape, rate) of finite non-negative ",
             "numbers, not ", describe_pair(x))
  }
  as.double(x)
}

check_nonnegative <- function(x, arg) {
  if (!is.numeric(x) || length(x) != 1L || is.na(x) || !is.finite(x) ||
      x < 0) {
    stop_arg(arg, "must be a single non-negative number, not ",
             describe_value(x))
  }
  as.double(x)
}

# Fills a named list of options from defaults, refusing unknown names.
merge_options <- function(given, defaults, arg) {
  if (is.null(given)) given <- list()
  if (!is.list(given) || (length(given) && is.null(names(given))) ||
      any(names(given) == "")) {
    stop_arg(arg, "must be a named list")
  }
  unknown <- setdiff(names(given), names(defaults))
  if (length(unknown)) {
    stop_arg(arg, "has unknown element", if (length(unknown) > 1) "s", " ",
             paste0("'", unknown, "'", collapse = ", "), "; known: ",
             paste0("'", names(defaults), "'", collapse = ", "))
  }
  defaults[names(given)] <- given
  defaults
}

# match.arg() with a message that names the argument.
match_choice <- function(x, choices, arg) {
  if (!is.character(x) || length(x) < 1L || is.na(x[1])) {
    stop_arg(arg, "must be one of ", paste0('"', choices, '"', collapse = ", "))
  }
  if (identical(x, choices)) return(choices[1])
  hit <- pmatch(x[1], choices)
  if (length(x) != 1L || is.na(hit)) {
    stop_arg(arg, "must be one of ",
             paste0('"', choices, '"', collapse = ", "), ", not \"", x[1],
             "\"")
  }
  choices[hit]
}

# The native timeline counts individuals in R's integers, starting from the
# susceptibles plus the cases removed at the first removal time.
check_population_size <- function(susceptibles, n, arg = "susceptibles") {
  limit <- .Machine$integer.max - n
  if (susceptibles > limit) {
    stop_arg(arg, "(", susceptibles, ") must be at most ", limit, " with ",
             n, " cases: the population is counted in R's integers")
  }
  susceptibles
}

# NULL, or a whole number for set.seed().
check_seed <- function(seed) {
  if (is.null(seed)) return(NULL)
  check_whole(seed, "seed", min = -.Machine$integer.max)
}

# The starting values of each of `chains` chains from `init`, each made
# by prepare(): one named list for every chain (prepared once), or an
# unnamed list of one named list per chain (a fit's `final_state` with
# several chains).
chain_inits <- function(init, chains, prepare) {
  per_chain <- is.list(init) && length(init) > 0 && is.null(names(init)) &&
    all(vapply(init, function(x) is.null(x) || is.list(x), NA))
  if (!per_chain) return(rep(list(prepare(init)), chains))
  if (length(init) != chains) {
    stop_arg("init", "holds starting values for ", length(init), " chains, ",
             "but `chains` is ", chains, ": give one list for every chain, ",
             "or one list per chain")
  }
  lapply(init, prepare)
}
