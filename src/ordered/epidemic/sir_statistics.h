/*
 * What one pass over an SIR history learns that does not depend on the
 * parameters, so that the samplers can score the same history under new
 * parameters without another pass, and follow a move of the first
 * infection without one.
 *
 * The closed forms add the same terms as the likelihoods of
 * exp_sir_likelihood.cpp and nonmarkov_sir_likelihood.cpp in another
 * order, so values agree with them to rounding. Where a closed form does
 * not hold (a period that is not positive, a count of 0 under a logarithm,
 * a time that is not finite) the statistics say so and the value comes
 * from those likelihoods themselves.
 */
#ifndef CONTAGIUM_SIR_STATISTICS_H
#define CONTAGIUM_SIR_STATISTICS_H

typedef enum {
    PERIODS_EXPONENTIAL,  /* parameters (beta, gamma) */
    PERIODS_GAMMA,        /* parameters (beta, theta, shape) */
    PERIODS_WEIBULL       /* parameters (beta, theta, shape) */
} PeriodFamily;

/* The pointer form shared by expLkhoodMH_SIR, gammaLikelihood_SIR and
 * weibullLikelihood_SIR. */
typedef void (*SirLikelihoodFn)(double *, double *, double *, int *, int *,
                                int *, double *, double *, double *,
                                double *, int *, int *, int *);

typedef struct {
    PeriodFamily family;
    SirLikelihoodFn exact;  /* scores what the closed forms cannot */
    /* Whether moves of one infection time may update the sums locally.
     * A local update rounds differently from a full pass; callers whose
     * draws magnify the last bits of the sums (ARMS) always take full
     * passes, which form the sums exactly as the likelihoods do. */
    int localMoves;
} SirModel;

/* Timeline scratch for 2 n events. */
typedef struct {
    double *times;
    int *codes, *susceptible, *infective;
} SirScratch;

typedef struct {
    double pressure;      /* integral of S I over the timeline */
    double logCounts;     /* sum of log(S_x I_x) over scored infections
                             and of log(I_x) over scored removals */
    int infectionTerms;   /* scored infections: each adds log(beta) */
    double periodSum;     /* sum of the periods d_k */
    double logPeriodSum;  /* sum of log(d_k); gamma and Weibull only */
    double power;         /* Weibull: the shape of powerSum */
    double powerSum;      /* Weibull: sum of d_k^power */
    int closedForm;       /* the closed forms hold for this history */
    int initialCount;     /* S before the first event */
    int ordered;          /* infection and removal times both ascending */
    /* The first event, when it is individual 0's infection strictly
     * before every other event: its time moves without a new pass. */
    int firstAlone;
    double secondTime;    /* time of the second event */
    double firstWeight;   /* S I on the interval after the first event */
    int localMoves;       /* local moves since the last full pass */
} SirStatistics;

/* A full pass over the history (times, removals) of n individuals;
 * `shape` is the Weibull shape of powerSum (ignored otherwise). */
void sir_collect(const SirModel *model, double shape, double *times,
                 double *removals, int s0, int n, const SirScratch *scratch,
                 SirStatistics *st);

/* The log-likelihood under `parameters` of the history that st describes
 * (whose times and removals are passed again for the exact fallback). A
 * Weibull power sum at another shape is brought up to date first. The
 * statistics stay those of the history, with pressure and period
 * statistic as the exact likelihood returns them when it is used. */
double sir_score(const SirModel *model, double *parameters, double *times,
                 double *removals, int s0, int n, const SirScratch *scratch,
                 SirStatistics *st);

/* A full pass, then the score. */
double sir_evaluate(const SirModel *model, double *parameters, double *times,
                    double *removals, int s0, int n,
                    const SirScratch *scratch, SirStatistics *st);

/* The history st describes with individual k's infection moved from
 * oldTime to times[k]: its statistics, updated locally when the move
 * crosses no tie and leaves both ends of the timeline in place, else by a
 * full pass; then its score. */
double sir_evaluate_move(const SirModel *model, double *parameters,
                         double *times, double *removals, int s0, int n,
                         const SirScratch *scratch, const SirStatistics *st,
                         int k, double oldTime, SirStatistics *moved);

/* Individual 0's infection time has moved from oldTime to times[0]:
 * updates the statistics locally when the first event stays alone at the
 * head of the timeline, else by a full pass. */
void sir_first_moved(const SirModel *model, double oldTime, double *times,
                     double *removals, int s0, int n,
                     const SirScratch *scratch, SirStatistics *st);

/* The statistic of the rate theta's full conditional: the period sum for
 * exponential and gamma periods, the power sum for Weibull periods. */
double sir_period_statistic(const SirModel *model, const SirStatistics *st);

#endif
