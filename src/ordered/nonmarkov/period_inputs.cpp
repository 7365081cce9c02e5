/*
 * Gathers the gamma priors and starting values from the R lists into one struct; callers check the
 * starting shape's limits afterwards.
 */
#include "period_inputs.h"

#include <R.h>

void read_period_inputs(SamplerFrame *f, int isGamma, PeriodInputs *in)
{
    // Weibull samplers skip the theta read yet still pass this pair to their limit checks.
    in->firstPrior[0] = in->firstPrior[1] = 0.0;
    in->shapePrior = (double *) R_alloc(2, sizeof(double));
    frame_pair(f, LIST_PRIORS, "infectionRate", in->betaPrior);
    frame_pair(f, LIST_PRIORS, "infectiousScale", in->ratePrior);
    frame_pair(f, LIST_PRIORS, "infectiousShape", in->shapePrior);
    if (isGamma) frame_pair(f, LIST_PRIORS, "theta", in->firstPrior);
    in->beta = frame_scalar(f, LIST_INITIAL_VALUES, "infectionRate");
    in->rate = frame_scalar(f, LIST_INITIAL_VALUES, "infectiousScale");
    in->shape = frame_scalar(f, LIST_INITIAL_VALUES, "infectiousShape");
}
