/*
 * What one pass over an SEIR history learns that does not depend on the
 * parameters, so that the SEIR samplers can score the current history
 * under new parameters without another pass. The closed forms add the
 * terms of exp_seir_likelihood.cpp and nonmarkov_seir_likelihood.cpp in
 * another order, so values agree with those likelihoods to rounding; the
 * statistics the Gibbs draws read are summed exactly as they sum them.
 * Where a closed form does not hold (a negative period, a count of 0
 * under a logarithm, a time that is not finite) the value comes from
 * those likelihoods themselves.
 */
#ifndef CONTAGIUM_SEIR_STATISTICS_H
#define CONTAGIUM_SEIR_STATISTICS_H

typedef enum {
    SEIR_EXPONENTIAL,  /* rates (beta, delta, gamma) */
    SEIR_GAMMA,        /* parameters (beta, delta, lambda, alpha) */
    SEIR_WEIBULL       /* parameters (beta, delta, lambda, alpha) */
} SeirPeriodFamily;

/* expLkhoodMH_SEIR, with the latent period sum */
typedef void (*SeirLikelihood3Fn)(double *, double *, double *, double *,
                                  int *, int *, int *, double *, double *,
                                  double *, double *, double *, int *, int *,
                                  int *, int *);
/* expLkhoodMH_fSEIR, expLkhoodMH_vSEIR, gammaLikelihood_fSEIR,
 * weibullLikelihood_fSEIR */
typedef void (*SeirLikelihood2Fn)(double *, double *, double *, double *,
                                  int *, int *, int *, double *, double *,
                                  double *, double *, int *, int *, int *,
                                  int *);

typedef struct {
    SeirPeriodFamily family;
    int latencyEnds;           /* ends of latency score log(E_x) */
    SeirLikelihood3Fn exact3;  /* one of the two is set */
    SeirLikelihood2Fn exact2;
} SeirModel;

typedef struct {
    double *times;
    int *codes, *susceptible, *exposed, *infective;
} SeirScratch;

typedef struct {
    double pressure;          /* integral of S I over the timeline */
    double logCounts;         /* the event logarithms without beta */
    int infectionTerms;       /* scored infections: each adds log(beta) */
    double latentSum;         /* sum of lat - inf */
    double infectiousSum;     /* sum of rem - lat */
    double logInfectiousSum;  /* sum of log(rem - lat); gamma, Weibull */
    double power;             /* Weibull: the shape of powerSum */
    double powerSum;          /* Weibull: sum of (rem - lat)^power */
    int closedForm;
    /* The first two events, when they are individual 0's infection and
     * end of latency strictly before every other event: both move without
     * a new pass. */
    int firstTwoAlone;
    double thirdTime;    /* time of the third event */
    double thirdWeight;  /* S I on the interval before the third event */
    int localMoves;      /* local moves since the last full pass */
} SeirStatistics;

/* A full pass over the history of n individuals; `shape` is the Weibull
 * shape of powerSum (ignored otherwise). */
void seir_collect(const SeirModel *model, double shape, double *inf,
                  double *lat, double *rem, int s0, int n,
                  const SeirScratch *scratch, SeirStatistics *st);

/* The log-likelihood under `parameters` of the history st describes, whose
 * times are passed again for the exact fallback. */
double seir_score(const SeirModel *model, double *parameters, double *inf,
                  double *lat, double *rem, int s0, int n,
                  const SeirScratch *scratch, SeirStatistics *st);

/* A full pass, then the score. */
double seir_evaluate(const SeirModel *model, double *parameters, double *inf,
                     double *lat, double *rem, int s0, int n,
                     const SeirScratch *scratch, SeirStatistics *st);

/* Individual 0's times have moved from (oldInf, oldLat) to (inf[0],
 * lat[0]): updates the statistics locally when its two events stay alone
 * at the head of the timeline, else by a full pass. */
void seir_first_moved(const SeirModel *model, double oldInf, double oldLat,
                      double *inf, double *lat, double *rem, int s0, int n,
                      const SeirScratch *scratch, SeirStatistics *st);

/* The statistic of the infectious-period rate's full conditional: the
 * period sum, or the power sum for Weibull periods. */
double seir_period_statistic(const SeirModel *model,
                             const SeirStatistics *st);

#endif
