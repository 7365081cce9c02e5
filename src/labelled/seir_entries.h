/* The labelled SEIR engine's .Call entry points. */
#ifndef CONTAGIUM_LABELLED_SEIR_ENTRIES_H
#define CONTAGIUM_LABELLED_SEIR_ENTRIES_H

#include <Rinternals.h>

/* Declares two functions with C linkage, so their names stay unmangled for R's lookup. Arguments
   and results are all SEXP, as .Call requires, so the compiler cannot catch swapped arguments. */
extern "C" SEXP labelled_seir_loglik(SEXP infection, SEXP onset,
                                     SEXP removal, SEXP population,
                                     SEXP beta, SEXP latent,
                                     SEXP infectious);

extern "C" SEXP labelled_seir_mcmc(SEXP removal, SEXP population, SEXP model,
                                   SEXP priors, SEXP state, SEXP run,
                                   SEXP keep_times);

#endif
