/*
 * The frame shared by every MCMC sampler entry point: argument checking and
 * coercion, protection bookkeeping, R's random number state, kept-iteration
 * slots, progress marks, the final table and the named result list.
 *
 * A sampler names the set of keys it reads in its SamplerLayout (one bit
 * of the one table of keys, frameKeys in sampler_table.cpp); frame_open()
 * checks all nine arguments against those keys before anything is
 * allocated, so every later read of a key is safe. Storage comes from R vectors protected
 * until frame_result(), which releases them all.
 */
#ifndef CONTAGIUM_FRAME_H
#define CONTAGIUM_FRAME_H

#include <Rinternals.h>

typedef enum { LIST_SETTINGS, LIST_PRIORS, LIST_INITIAL_VALUES } FrameList;

typedef enum {
    KEY_INTEGER,    /* whole number, first element */
    KEY_SCALAR,     /* double, first element */
    KEY_PAIR,       /* double, two elements: (shape, rate) of a gamma prior */
    KEY_INDIVIDUAL, /* double, at least one element per individual */
    KEY_TWO         /* double, two elements */
} KeyKind;

/* The sets of keys the samplers read, one bit each. */
enum {
    KEYS_EXP_SIR = 1 << 0,       /* expMH_SIR */
    KEYS_GAMMA_SIR = 1 << 1,     /* gammaMH_SIR, gammaMH_SIRars */
    KEYS_WEIBULL_SIR = 1 << 2,   /* weibullMH_SIR, weibullMH_SIRars */
    KEYS_EXP_SEIR = 1 << 3,      /* expMH_SEIR */
    KEYS_EXP_VSEIR = 1 << 4,     /* expMH_vSEIR */
    KEYS_EXP_FSEIR = 1 << 5,     /* expMH_fSEIR */
    KEYS_GAMMA_FSEIR = 1 << 6,   /* gammaMH_fSEIR */
    KEYS_WEIBULL_FSEIR = 1 << 7  /* weibullMH_fSEIR */
};

typedef struct {
    FrameList list;
    const char *name;
    KeyKind kind;
    unsigned samplers;  /* the KEYS_ sets that hold the key */
} FrameKey;

/* Every key of every sampler, in the order frame_open() checks them
 * (sampler_table.cpp). */
extern const FrameKey frameKeys[];
extern const int frameKeyCount;

typedef enum {
    PROGRESS_VERBOSE_ONE,  /* marks only when "verbose" is 1 */
    PROGRESS_VERBOSE_ANY   /* marks whenever "verbose" is non-zero */
} ProgressRule;

typedef struct {
    const char *name;      /* the entry point, for messages */
    int minIndividuals;
    ProgressRule progress;
    int deferRng;          /* fetch R's random state just before the loop */
    unsigned keys;         /* its KEYS_ set */
} SamplerLayout;

/* The layouts of the entry points (sampler_table.cpp). */
extern const SamplerLayout expSirLayout, gammaSirLayout, weibullSirLayout,
    gammaSirArsLayout, weibullSirArsLayout, expSeirLayout, expVseirLayout,
    expFseirLayout, gammaFseirLayout, weibullFseirLayout;

typedef struct {
    const SamplerLayout *layout;
    SEXP settings, priors, initialValues;
    int initialSusceptibles;
    double *removalTimes;
    int n;
    int iterations, burnIn, thin, sampleSize;
    int verbose, showProgress;
    int every100, every10;  /* iterations between dots, between counts */
    int nProtected;
} SamplerFrame;

/* Event-timeline scratch; exposed is NULL for SIR samplers. */
typedef struct {
    double *times;
    int *codes;
    int *susceptible, *exposed, *infective;
} TimelineScratch;

/* The nine arguments of every sampler's .Call entry point, as its
 * parameters (SAMPLER_ARGS) and passed on (SAMPLER_PASS), and the opening
 * of its frame with them. */
#define SAMPLER_ARGS                                                        \
    SEXP initialSusceptibles, SEXP removalTimes, SEXP settings,            \
        SEXP priors, SEXP initialValues, SEXP iterations, SEXP burnIn,     \
        SEXP thin, SEXP sampleSize
#define SAMPLER_PASS                                                        \
    initialSusceptibles, removalTimes, settings, priors, initialValues,    \
        iterations, burnIn, thin, sampleSize
#define SAMPLER_OPEN(f, layout) frame_open((f), (layout), SAMPLER_PASS)

void frame_open(SamplerFrame *f, const SamplerLayout *layout,
                SEXP initialSusceptibles, SEXP removalTimes, SEXP settings,
                SEXP priors, SEXP initialValues, SEXP iterations, SEXP burnIn,
                SEXP thin, SEXP sampleSize);

/* Raises an R error naming the sampler: for the entry checks before the
 * loop, and in the loop only where the run cannot go on (R's random state
 * is then not written back). */
void frame_fail(const SamplerFrame *f, const char *fmt, ...);

/* Key access; the keys were checked against the layout by frame_open(). */
int frame_integer(const SamplerFrame *f, FrameList list, const char *key);
double frame_scalar(const SamplerFrame *f, FrameList list, const char *key);
void frame_pair(const SamplerFrame *f, FrameList list, const char *key,
                double pair[2]);
const double *frame_values(const SamplerFrame *f, FrameList list,
                           const char *key);

/* A protected copy of the first n elements of a per-individual key, each
 * less `shift`: a sampler's starting times and their proposal copy, or
 * the bounds of "infectedBeforeDay". */
double *frame_copy(SamplerFrame *f, FrameList list, const char *key,
                   double shift);

/* The chains a sampler records, one real vector of sampleSize slots each:
 * the log-likelihood first, then the parameters in the order of the
 * result's names. */
enum { FRAME_MAX_CHAINS = 4 };
typedef struct {
    int count;
    SEXP holders[FRAME_MAX_CHAINS];
    double *slots[FRAME_MAX_CHAINS];
} FrameChains;

/* Protected storage: `count` chains, real or integer vectors of a given
 * length (zeroed), and the timeline scratch for `events` events. */
void frame_chains(SamplerFrame *f, int count, FrameChains *chains);
double *frame_reals(SamplerFrame *f, R_xlen_t length, SEXP *holder);
int *frame_integers(SamplerFrame *f, R_xlen_t length, SEXP *holder);
void frame_timeline(SamplerFrame *f, int events, int withExposed,
                    TimelineScratch *scratch);

/* What every SIR sampler keeps of its history: the infection times of
 * initialValues and a copy for proposals, the bounds of
 * "infectedBeforeDay", the running sums of the kept infection times (the
 * result's mean times, `meanTimes`) and the timeline scratch for 2 n
 * events. */
typedef struct {
    double *inf, *proposed, *bounds, *sum;
    SEXP meanTimes;
    TimelineScratch tl;
} SirTimes;

void frame_sir_times(SamplerFrame *f, SirTimes *times);

/* Fetches R's random number state for samplers that defer it. */
void frame_start_rng(const SamplerFrame *f);

/* After the updates of iteration i: progress marks, a periodic interrupt
 * check, and the slot of a kept iteration (-1 when i is not kept). The
 * samplers count iterations in a long long, which cannot wrap at the
 * largest run length an int can hold. */
int frame_iteration_done(const SamplerFrame *f, long long i);

/* values[k] into slot `slot` of chain k, for each of the chains. */
void frame_record(const FrameChains *chains, int slot, const double *values);

void frame_accumulate(const SamplerFrame *f, double *sum, const double *x);

/* Closing steps, in this order: write R's random state back, turn running
 * sums into means, print the final table, build the result. */
void frame_end_rng(const SamplerFrame *f);
void frame_average(const SamplerFrame *f, double *sum);
void frame_table_sir(const SamplerFrame *f, const double *meanInfection);
void frame_table_seir(const SamplerFrame *f, const double *first,
                      const double *second);
/* The first three steps at once, for samplers that keep the sums of the
 * infection times (SIR) or of the infection and latency times (SEIR). */
void frame_close_sir(const SamplerFrame *f, double *sumInf);
void frame_close_seir(const SamplerFrame *f, double *sumInf, double *sumLat);

/* The named result list: elements[0 .. m-2] under names[0 .. m-2] followed
 * by "acceptanceRate", an integer vector of the nAccepted counts. Releases
 * every protection taken through the frame. */
SEXP frame_result(SamplerFrame *f, int m, const char *const *names,
                  const SEXP *elements, const int *accepted, int nAccepted);
/* The same with the chains as the first elements and the nExtra vectors
 * of `extra` after them. */
SEXP frame_chains_result(SamplerFrame *f, const FrameChains *chains,
                         const char *const *names, const SEXP *extra,
                         int nExtra, const int *accepted, int nAccepted);

#endif
