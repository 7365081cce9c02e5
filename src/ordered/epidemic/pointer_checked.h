/*
 * Checked .Call twins of the pointer-argument entry points (see
 * pointer_checked.cpp): `name_checked` for each routine `name`, and one
 * entry taking the routine's name and a list of its arguments.
 */
#ifndef CONTAGIUM_POINTER_CHECKED_H
#define CONTAGIUM_POINTER_CHECKED_H

#include <Rinternals.h>

SEXP pointer_call_checked_args(const char *name, SEXP *args, int nArgs);

#define TWIN_DECL9 SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP
#define TWIN_DECL11 TWIN_DECL9, SEXP, SEXP
#define TWIN_DECL13 TWIN_DECL11, SEXP, SEXP
#define TWIN_DECL15 TWIN_DECL13, SEXP, SEXP
#define TWIN_DECL16 TWIN_DECL15, SEXP

extern "C" {
SEXP pointer_call_checked(SEXP name, SEXP args);
SEXP consistent_SIR_checked(TWIN_DECL9);
SEXP consistent_SEIR_checked(TWIN_DECL11);
SEXP expLkhood_SIR_checked(TWIN_DECL11);
SEXP infRateMixLkhood_SIR_checked(TWIN_DECL11);
SEXP remRateMixLkhood_SIR_checked(TWIN_DECL11);
SEXP expLkhood_SEIR_checked(TWIN_DECL13);
SEXP expLkhoodMH_SEIR_checked(TWIN_DECL16);
SEXP expLkhoodMH_fSEIR_checked(TWIN_DECL15);
SEXP expLkhoodMH_vSEIR_checked(TWIN_DECL15);
SEXP gammaLkhood_SIR_checked(TWIN_DECL11);
SEXP weibullLkhood_SIR_checked(TWIN_DECL11);
SEXP gammaLikelihood_SIR_checked(TWIN_DECL13);
SEXP weibullLikelihood_SIR_checked(TWIN_DECL13);
SEXP gammaLikelihood_fSEIR_checked(TWIN_DECL15);
SEXP weibullLikelihood_fSEIR_checked(TWIN_DECL15);
}

#endif
