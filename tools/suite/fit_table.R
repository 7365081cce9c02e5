# Fixed-seed fits of a table of models through sir_mcmc(), seir_mcmc() and
# update(), both engines, one and several chains, given and default starts.
# Saves what each fit drew (chains, log-likelihoods, mean and final times,
# acceptance, kept times) so that two builds can be compared draw for draw:
#   R_LIBS=/path/to/old/lib Rscript tools/suite/fit_table.R old.rds
#   R_LIBS=/path/to/new/lib Rscript tools/suite/fit_table.R new.rds
#   Rscript tools/suite/fit_table.R --compare old.rds new.rds
# A refactoring that must not move any draw shows every model "identical".
args <- commandArgs(trailingOnly = TRUE)
if (length(args) == 3L && args[1] == "--compare") {
  old <- readRDS(args[2])
  new <- readRDS(args[3])
  for (name in union(names(old), names(new))) {
    verdict <- if (is.null(old[[name]]) || is.null(new[[name]])) {
      "missing"
    } else if (identical(old[[name]], new[[name]])) {
      "identical"
    } else {
      paste("DIFFERENT:", paste(all.equal(old[[name]], new[[name]]),
                                collapse = "; "))
    }
    cat(sprintf("%-34s %s\n", name, verdict))
  }
  quit(status = if (identical(old, new)) 0L else 1L)
}
stopifnot(length(args) == 1L)
suppressPackageStartupMessages(library(contagium))
options(contagium.check_convergence = FALSE)

r <- abakaliki$removal_day
set.seed(3)
epi <- simulate_seir(60, beta = 0.04, latent = latent_exponential(mean = 1),
                     rate = 1, min_cases = 15)
e <- epi$removal_times
dates <- as.Date("1967-01-10") + rev(r)
start <- sort(r) - diff(range(r)) - 10

models <- list(
  sir_exp_1 = quote(sir_mcmc(r, 119, iterations = 300, chains = 1, seed = 1)),
  sir_exp_2 = quote(sir_mcmc(r, 119, iterations = 300, chains = 2, seed = 2)),
  sir_gamma_2 = quote(sir_mcmc(r, 119, period = "gamma", iterations = 300,
                               chains = 2, seed = 3)),
  sir_weibull_1 = quote(sir_mcmc(r, 119, period = "weibull",
                                 iterations = 300, chains = 1, seed = 4)),
  sir_dates_keep = quote(sir_mcmc(dates, 119, iterations = 200, chains = 2,
                                  keep_times = TRUE, seed = 5)),
  sir_fraction = quote(sir_mcmc(r, 119, iterations = 200, chains = 1,
                                move_fraction = 0.3, seed = 6)),
  sir_init = quote(sir_mcmc(r, 119, period = "gamma", iterations = 200,
                            chains = 2, seed = 7,
                            init = list(infection_rate = 0.001,
                                        infectious_shape = 2))),
  sir_fixed_times = quote(sir_mcmc(r, 119, iterations = 200, chains = 1,
                                   update_infection_times = FALSE,
                                   init = list(infection_times = r - diff(range(r)) - 10),
                                   seed = 8)),
  sir_priors = quote(sir_mcmc(r, 119, period = "gamma", iterations = 200,
                              chains = 1, seed = 9,
                              priors = list(R0 = prior_gamma(2, 1),
                                            infectious_shape = c(2, 1)))),
  sir_update = quote(update(sir_mcmc(r, 119, iterations = 150, chains = 2,
                                     burn_in = 50, seed = 10),
                            iterations = 100)),
  sir_continue = quote({
    f <- sir_mcmc(r, 119, period = "weibull", iterations = 100, chains = 2,
                  burn_in = 0, seed = 11)
    sir_mcmc(r, 119, period = "weibull", iterations = 100, chains = 2,
             burn_in = 0, seed = 12, init = f$final_state)
  }),
  ord_sir_exp_1 = quote(sir_mcmc(r, 119, engine = "ordered",
                                 iterations = 2000, chains = 1, seed = 1)),
  ord_sir_exp_2 = quote(sir_mcmc(r, 119, engine = "ordered",
                                 iterations = 2000, chains = 2, seed = 2)),
  ord_sir_gamma = quote(sir_mcmc(r, 119, engine = "ordered",
                                 period = "gamma", iterations = 2000,
                                 chains = 2, seed = 3)),
  ord_sir_weibull = quote(sir_mcmc(r, 119, engine = "ordered",
                                   period = "weibull", iterations = 2000,
                                   chains = 1, seed = 4)),
  ord_sir_gamma_arms = quote(sir_mcmc(r, 119, engine = "ordered",
                                      period = "gamma",
                                      shape_sampler = "arms",
                                      iterations = 1000, chains = 2,
                                      seed = 5)),
  ord_sir_weibull_arms = quote(sir_mcmc(r, 119, engine = "ordered",
                                        period = "weibull",
                                        shape_sampler = "arms",
                                        iterations = 1000, chains = 1,
                                        seed = 6)),
  ord_sir_bounds_init = quote(sir_mcmc(r, 119, engine = "ordered",
                                       iterations = 2000, chains = 1,
                                       infected_before = sort(r),
                                       init = list(infection_times = start,
                                                   removal_rate = 0.2),
                                       priors = list(theta = 0.1),
                                       seed = 7)),
  ord_sir_dates = quote(sir_mcmc(dates, 119, engine = "ordered",
                                 iterations = 2000, chains = 2, seed = 8)),
  seir_exp_1 = quote(seir_mcmc(e, 60, iterations = 200, chains = 1,
                               seed = 1)),
  seir_exp_2 = quote(seir_mcmc(e, 60, iterations = 200, chains = 2,
                               seed = 2)),
  seir_mean_gamma = quote(seir_mcmc(e, 60, latent = latent_exponential(1),
                                    period = "gamma", iterations = 200,
                                    chains = 2, seed = 3)),
  seir_fixed_weibull = quote(seir_mcmc(e, 60, latent = latent_fixed(1),
                                       period = "weibull", iterations = 200,
                                       chains = 1, seed = 4)),
  seir_latgamma = quote(seir_mcmc(e, 60, latent = latent_gamma(),
                                  iterations = 200, chains = 2, seed = 5,
                                  keep_times = TRUE)),
  seir_fraction = quote(seir_mcmc(e, 60, iterations = 200, chains = 1,
                                  move_fraction = 0.5, seed = 6)),
  seir_priors = quote(seir_mcmc(e, 60, iterations = 200, chains = 1,
                                seed = 7,
                                priors = list(latent_rate = c(10, 10),
                                              infectious_mean =
                                                prior_inverse_gamma(2, 3)))),
  seir_update = quote(update(seir_mcmc(e, 60, iterations = 150, chains = 2,
                                       burn_in = 50, seed = 8),
                             iterations = 100)),
  seir_continue = quote({
    f <- seir_mcmc(e, 60, latent = latent_fixed(1), iterations = 100,
                   chains = 2, burn_in = 0, seed = 9)
    seir_mcmc(e, 60, latent = latent_fixed(1), iterations = 100, chains = 2,
              burn_in = 0, seed = 10, init = f$final_state)
  }),
  ord_seir_exp = quote(seir_mcmc(e, 60, engine = "ordered",
                                 iterations = 2000, chains = 2, seed = 1)),
  ord_seir_fixed = quote(seir_mcmc(e, 60, latent = latent_fixed(1),
                                   engine = "ordered", iterations = 2000,
                                   chains = 1, seed = 2)),
  ord_seir_mean = quote(seir_mcmc(e, 60, latent = latent_exponential(1),
                                  engine = "ordered", iterations = 2000,
                                  chains = 2, seed = 3)),
  ord_seir_gamma = quote(seir_mcmc(e, 60, latent = latent_fixed(1),
                                   period = "gamma", engine = "ordered",
                                   iterations = 2000, chains = 2, seed = 4)),
  ord_seir_gamma_first = quote(seir_mcmc(e, 60, latent = latent_fixed(1),
                                         period = "gamma",
                                         update_first = TRUE,
                                         engine = "ordered",
                                         iterations = 2000, chains = 1,
                                         seed = 5)),
  ord_seir_weibull = quote(seir_mcmc(e, 60, latent = latent_fixed(1),
                                     period = "weibull", engine = "ordered",
                                     iterations = 2000, chains = 2,
                                     seed = 6)),
  ord_seir_bounds = quote(seir_mcmc(e, 60, latent = latent_exponential(1),
                                    engine = "ordered", iterations = 2000,
                                    chains = 1, infectious_period = c(0.01, 50),
                                    min_latent_period = 0.1,
                                    earliest_infection = min(e) - 40,
                                    priors = list(removal_rate = c(2, 2),
                                                  theta = c(0.1, 0.1)),
                                    seed = 7))
)

drawn <- function(fit) {
  fit[c("chains", "log_likelihood", "infection_times", "latency_times",
        "accepted", "acceptance_rate", "final_state", "infection_draws",
        "latency_draws", "moves", "times_every", "priors")]
}
out <- lapply(names(models), function(name) {
  fit <- suppressMessages(suppressWarnings(eval(models[[name]])))
  cat(name, "\n")
  drawn(fit)
})
names(out) <- names(models)
saveRDS(out, args[1])
