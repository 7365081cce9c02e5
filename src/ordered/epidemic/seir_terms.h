/*
 * Event terms of the SEIR log-likelihoods, shared by the Markov SEIR
 * likelihoods and by the samplers' internal likelihoods; defined beside
 * the SIR terms in timeline.cpp.
 */
#ifndef CONTAGIUM_SEIR_TERMS_H
#define CONTAGIUM_SEIR_TERMS_H

/* Infection-process part of the SEIR log-likelihood on a built timeline:
 * log(I_x) for removals, log(beta S_x I_x) for infections and, when
 * withLatencyEnds is non-zero, log(E_x) for ends of latent periods (each
 * only when its count is non-zero), minus beta times the integral of S * I.
 * The integral itself (the infection pressure) is written to *pressure. */
double seir_event_terms(const double *t, const int *c, const int *S,
                        const int *E, const int *I, int K, double beta,
                        int withLatencyEnds, double *pressure);

#endif
