/*
 * What the gamma and Weibull samplers, SIR (gammaMH_SIR, weibullMH_SIR and
 * their ARMS twins) and SEIR (gammaMH_fSEIR, weibullMH_fSEIR) alike, read
 * from their priors and starting values.
 */
#ifndef CONTAGIUM_PERIOD_INPUTS_H
#define CONTAGIUM_PERIOD_INPUTS_H

#include "frame.h"

typedef struct {
    /* Gamma priors (shape, rate) on beta and on the period's rate. */
    double betaPrior[2], ratePrior[2];
    /* priors$theta, the first case's prior (the gamma samplers' direct
     * draw); 0, 0 for the Weibull samplers, which have none. */
    double firstPrior[2];
    /* The shape's prior, in R_alloc'd storage that the shape's density
     * keeps a pointer to. */
    double *shapePrior;
    /* Starting beta, period rate and shape. */
    double beta, rate, shape;
} PeriodInputs;

void read_period_inputs(SamplerFrame *f, int isGamma, PeriodInputs *in);

#endif
