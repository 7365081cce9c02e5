/*
 * The infectious-period terms of the complete-data likelihoods: one
 * period's log density, and the statistic its rate's gamma full
 * conditional reads (the period itself, or its a-th power for Weibull
 * periods). Every likelihood, SIR or SEIR, sums them the same way.
 */
#ifndef CONTAGIUM_PERIOD_TERMS_H
#define CONTAGIUM_PERIOD_TERMS_H

#include "likelihood_parameters.h"

/* d is the period, lambda its rate (gamma, theta), alpha its shape. */
typedef double (*PeriodTerm)(double d, double lambda, double alpha,
                             double *statistic);

double exponential_term(double d, double lambda, double alpha,
                        double *statistic);
double gamma_term(double d, double lambda, double alpha, double *statistic);
double weibull_term(double d, double lambda, double alpha,
                    double *statistic);

/* The SIR log-likelihood of a complete history: the Markov infection terms
 * (beta) over the timeline built in t, c, S, I, plus one period term per
 * removed individual; `pressure` and `periodStatistic` receive the sums the
 * rates' full conditionals read. */
void sir_period_loglik(PeriodTerm term, double beta, double lambda,
                       double alpha, const double *inf, const double *rem,
                       int s0, int nI, int nR, double *pressure,
                       double *periodStatistic, double *logLikelihood,
                       double *t, int *c, int *S, int *I);

/* A likelihood's value alone: `full`, one of expLkhoodMH_SIR,
 * gammaLikelihood_SIR and weibullLikelihood_SIR, with the pressure and the
 * period statistic it also returns dropped. */
typedef void (*SirFullLikelihood)(SIR_LIKELIHOOD_PARAMETERS);
void sir_score(SirFullLikelihood full, SIR_SCORE_PARAMETERS);

#endif
