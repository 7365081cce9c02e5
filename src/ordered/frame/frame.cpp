/*
 * Sets up, serves and winds down the working state of an MCMC sampler called from R, all held in
 * one SamplerFrame. frame_open checks the arguments first, then reads the random generator's
 * state, coerces the inputs and derives the progress intervals. The sampler then allocates its
 * vectors through the frame, asks frame_iteration_done which slot an iteration fills, and records
 * and accumulates into it. The closing calls store the generator's state, turn sums into means and
 * print the table, after which frame_result builds the named list. Allocations and coercions are
 * counted in nProtected, and frame_result releases them together, so it has to be the last call on
 * a frame.
 */
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Utils.h>

#include "contagium.h"
#include "frame.h"

/* Iterations between two checks for a user interrupt. */
#define INTERRUPT_PERIOD 4096

static const char *list_label(FrameList list)
{
    switch (list) {
    case LIST_SETTINGS: return "settings";
    case LIST_PRIORS: return "priors";
    default: return "initialValues";
    }
}

// The cases must match those of list_label, so that an error message names the list the value was
// really read from.
static SEXP list_of(const SamplerFrame *f, FrameList list)
{
    switch (list) {
    case LIST_SETTINGS: return f->settings;
    case LIST_PRIORS: return f->priors;
    default: return f->initialValues;
    }
}

// Does not return: Rf_error jumps back to R, which also unwinds the protect stack, so callers need
// no cleanup or return after it. The layout must already be set, since its name starts the
// message. Text beyond 511 characters is cut off.
void frame_fail(const SamplerFrame *f, const char *fmt, ...)
{
    char message[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    Rf_error("%s: %s", f->layout->name, message);
}

static int is_number(SEXP x)
{
    return TYPEOF(x) == INTSXP || TYPEOF(x) == REALSXP;
}

/* Element j of an integer or real vector as a double, NA as NA_REAL. */
static double number_at(SEXP x, int j)
{
    if (TYPEOF(x) == REALSXP) return REAL(x)[j];
    return INTEGER(x)[j] == NA_INTEGER ? NA_REAL : INTEGER(x)[j];
}

/* A scalar run-length argument as an integer, or an error naming it. */
static int whole_argument(const SamplerFrame *f, SEXP x, const char *name)
{
    if (!is_number(x) || Rf_xlength(x) < 1)
        frame_fail(f, "'%s' must be a number", name);
    if (TYPEOF(x) == REALSXP) {
        double v = REAL(x)[0];
        // The bound on the magnitude also turns away -2147483648, which fits an int but is the
        // value R uses for NA_INTEGER.
        if (!R_FINITE(v) || v != floor(v) || fabs(v) > INT_MAX)
            frame_fail(f, "'%s' must be a whole number, not %g", name, v);
        return (int) v;
    }
    if (INTEGER(x)[0] == NA_INTEGER)
        frame_fail(f, "'%s' must not be NA", name);
    return INTEGER(x)[0];
}

static void check_named_list(const SamplerFrame *f, SEXP x, const char *name)
{
    if (TYPEOF(x) != VECSXP || Rf_getAttrib(x, R_NamesSymbol) == R_NilValue)
        frame_fail(f, "'%s' must be a named list", name);
}

/* The prior of a rate drawn from its gamma full conditional. */
static int rate_prior(const FrameKey *key)
{
    // strcmp gives 0 on a match, so the two calls together hold only for a pair whose name is
    // neither of these.
    return key->kind == KEY_PAIR && strcmp(key->name, "infectiousShape") &&
           strcmp(key->name, "theta");
}

/* Values a key may hold. Rate priors are gamma (shape, rate) pairs, zero
 * allowed as the improper limit; other prior numbers (the shape's prior,
 * "theta") only finite, their ranges being the samplers' own checks;
 * starting parameters are rates, scales and shapes, so positive; starting
 * times finite; settings not NaN (an infinite bound or earliest time is
 * meaningful). */
static void check_key_values(const SamplerFrame *f, const FrameKey *key,
                             SEXP x)
{
    const char *label = list_label(key->list);
    // A whole-number key may be stored as an integer vector, on which REAL would fail; check_key
    // has already examined its value.
    if (key->kind == KEY_INTEGER) return;
    const double *v = REAL(x);
    // Only the elements the samplers are entitled to are examined: n per individual, one for a
    // scalar, two for the remaining kinds. Surplus elements in a longer vector are ignored.
    R_xlen_t count = key->kind == KEY_INDIVIDUAL ? f->n
                   : key->kind == KEY_SCALAR ? 1 : 2;
    // Messages count settings and prior elements from 1, as R does, but individuals from 0, as the
    // printed tables do.
    for (R_xlen_t k = 0; k < count; k++) {
        double value = v[k];
        if (key->list == LIST_SETTINGS) {
            if (ISNAN(value))
                frame_fail(f, "%s$%s must not be NA or NaN (element %lld)",
                           label, key->name, (long long) k + 1);
        } else if (key->list == LIST_PRIORS) {
            if (!R_FINITE(value) || (rate_prior(key) && value < 0))
                frame_fail(f, "%s$%s must hold %s numbers, got %g in "
                           "element %lld", label, key->name,
                           rate_prior(key)
                               ? "finite non-negative (shape, rate)"
                               : "finite", value, (long long) k + 1);
        } else if (key->kind == KEY_INDIVIDUAL) {
            if (!R_FINITE(value))
                frame_fail(f, "%s$%s must hold finite times, got %g for "
                           "individual %lld", label, key->name, value,
                           (long long) k);
        } else if (!R_FINITE(value) || !(value > 0)) {
            frame_fail(f, "%s$%s must be positive and finite, got %g",
                       label, key->name, value);
        }
    }
}

/* A key read as at least `length` doubles; `what` ends the message. */
static void require_doubles(const SamplerFrame *f, SEXP x, R_xlen_t length,
                            const char *label, const FrameKey *key,
                            const char *what)
{
    if (TYPEOF(x) != REALSXP || Rf_xlength(x) < length)
        frame_fail(f, "%s$%s must be a double vector %s", label, key->name,
                   what);
}

// Needs f->n, so it can run only once the removal times have been measured. The type and length
// tests come before check_key_values, which reads the data through REAL without testing again.
static void check_key(const SamplerFrame *f, const FrameKey *key)
{
    const char *label = list_label(key->list);
    SEXP x = getListElement(list_of(f, key->list), key->name);
    if (x == R_NilValue)
        frame_fail(f, "%s has no element \"%s\"", label, key->name);
    switch (key->kind) {
    case KEY_INTEGER:
        if (!is_number(x) || Rf_xlength(x) < 1)
            frame_fail(f, "%s$%s must be a whole number", label, key->name);
        // An integer needs only the NA test. A double must be finite, whole and within int range,
        // so 2.0 passes and 2.5 does not; frame_integer can then convert it without loss.
        if (TYPEOF(x) == INTSXP ? INTEGER(x)[0] == NA_INTEGER
                                : !R_FINITE(REAL(x)[0]) ||
                                  REAL(x)[0] != floor(REAL(x)[0]) ||
                                  fabs(REAL(x)[0]) > INT_MAX)
            frame_fail(f, "%s$%s must be a whole number", label, key->name);
        break;
    case KEY_SCALAR:
        require_doubles(f, x, 1, label, key, "of length 1");
        break;
    case KEY_PAIR:
        require_doubles(f, x, 2, label, key, "of length 2 (shape, rate)");
        break;
    case KEY_INDIVIDUAL:
        if (TYPEOF(x) != REALSXP || Rf_xlength(x) < f->n)
            frame_fail(f, "%s$%s must be a double vector with one element "
                       "per removal time (%d), not %lld", label, key->name,
                       f->n, (long long) Rf_xlength(x));
        break;
    case KEY_TWO:
        require_doubles(f, x, 2, label, key, "of length 2");
        break;
    }
    check_key_values(f, key, x);
}

/* Everything the loop will rely on, checked before anything is allocated:
 * afterwards no key is absent, no vector is short and no slot index can
 * reach past the chains. */
static void check_arguments(SamplerFrame *f, SEXP initialSusceptibles,
                            SEXP removalTimes, SEXP iterations, SEXP burnIn,
                            SEXP thin, SEXP sampleSize)
{
    const SamplerLayout *layout = f->layout;
    int susceptibles =
        whole_argument(f, initialSusceptibles, "initialSusceptibles");
    if (!is_number(removalTimes))
        frame_fail(f, "'removalTimes' must be a numeric vector");
    // Event counts are computed in ints: a SEIR timeline has 3 n events and 3 n + 1 counts. At the
    // limit n = 536870911 that is 1610612734, still below INT_MAX.
    if (Rf_xlength(removalTimes) > INT_MAX / 4)
        frame_fail(f, "'removalTimes' is too long");
    f->n = (int) Rf_xlength(removalTimes);
    /* The timeline counts in ints from initialSusceptibles plus the
     * removals at time 0. */
    if (susceptibles < 0 || susceptibles > INT_MAX - f->n)
        frame_fail(f, "'initialSusceptibles' must lie in [0, %d], got %d",
                   INT_MAX - f->n, susceptibles);
    /* Individuals are indexed in the order of their removals. */
    for (int j = 0; j < f->n; j++) {
        double r = number_at(removalTimes, j);
        // Tested before the ordering, because a comparison with NaN is false and would let it
        // through. Equal neighbouring times are accepted.
        if (!R_FINITE(r))
            frame_fail(f, "'removalTimes' must be finite, got %g for "
                       "individual %d", r, j);
        if (j > 0 && r < number_at(removalTimes, j - 1))
            frame_fail(f, "'removalTimes' must be in ascending order, but "
                       "individual %d (%g) comes after %g", j, r,
                       number_at(removalTimes, j - 1));
    }
    /* Every individual is infected once, each infection taking one of the
     * initialSusceptibles + z the timeline starts with (z the removals at
     * time 0); fewer would leave a negative count, whose logarithm is NaN. */
    int atZero = 0;
    for (int j = 0; j < f->n; j++)
        if (number_at(removalTimes, j) == 0.0) atZero++;
    // With 10 removal times of which 2 are 0, at least 8 initial susceptibles are required, since
    // the timeline then starts from 8 + 2 = 10.
    if ((double) susceptibles + atZero < f->n)
        frame_fail(f, "'initialSusceptibles' (%d) must be at least %d: "
                   "the %d infections take one susceptible each from "
                   "initialSusceptibles plus the %d removal time%s at 0",
                   susceptibles, f->n - atZero, f->n, atZero,
                   atZero == 1 ? "" : "s");
    if (f->n < layout->minIndividuals)
        frame_fail(f, "needs at least %d removal times, got %d",
                   layout->minIndividuals, f->n);
    check_named_list(f, f->settings, "settings");
    check_named_list(f, f->priors, "priors");
    check_named_list(f, f->initialValues, "initialValues");

    int nIterations = whole_argument(f, iterations, "iterations");
    int first = whole_argument(f, burnIn, "burnIn");
    int step = whole_argument(f, thin, "thin");
    int slots = whole_argument(f, sampleSize, "sampleSize");
    if (nIterations < 0)
        frame_fail(f, "'iterations' must not be negative, got %d",
                   nIterations);
    if (step < 1)
        frame_fail(f, "'thin' must be at least 1, got %d", step);
    if (slots < 0)
        frame_fail(f, "'sampleSize' must not be negative, got %d", slots);
    // The last iteration must map to a slot inside the chains, by the same formula as
    // frame_iteration_done. With iterations 1000, burnIn 100 and thin 10 the last slot is 90, so
    // sampleSize must be at least 91. When burnIn exceeds iterations nothing is kept and even a
    // sampleSize of 0 passes. The subtraction is done in double because a negative burnIn could
    // overflow an int.
    if (nIterations >= first) {
        double lastSlot = floor(((double) nIterations - first) / step);
        if (lastSlot >= slots)
            frame_fail(f, "'sampleSize' (%d) must exceed the last kept slot "
                       "(iterations - burnIn) / thin = %.0f", slots,
                       lastSlot);
    }
    // Each key carries a bit mask of the samplers that use it; keys sharing no bit with this
    // layout are not required to be present.
    for (int k = 0; k < frameKeyCount; k++)
        if (frameKeys[k].samplers & layout->keys) check_key(f, &frameKeys[k]);
}

// Counts its PROTECT so that frame_result can undo it. Rf_coerceVector hands back the same object
// when the type already matches, so the data may belong to the caller in R and must not be written
// to.
static SEXP protect_coerced(SamplerFrame *f, SEXP x, SEXPTYPE type)
{
    SEXP y = PROTECT(Rf_coerceVector(x, type));
    f->nProtected++;
    return y;
}

void frame_open(SamplerFrame *f, const SamplerLayout *layout,
                SEXP initialSusceptibles, SEXP removalTimes, SEXP settings,
                SEXP priors, SEXP initialValues, SEXP iterations, SEXP burnIn,
                SEXP thin, SEXP sampleSize)
{
    // Zeroing starts nProtected at 0. The layout and lists are stored before the checks because
    // frame_fail and list_of read them from the frame.
    memset(f, 0, sizeof *f);
    f->layout = layout;
    f->settings = settings;
    f->priors = priors;
    f->initialValues = initialValues;
    check_arguments(f, initialSusceptibles, removalTimes, iterations, burnIn,
                    thin, sampleSize);

    // Comes after the checks, so a rejected call ends before the generator's state is read.
    // Layouts with deferRng must call frame_start_rng before their first draw.
    if (!layout->deferRng) GetRNGstate();
    f->verbose = frame_integer(f, LIST_SETTINGS, "verbose");
    // With verbose = 2, a PROGRESS_VERBOSE_ONE layout shows no progress while other layouts do;
    // the closing tables are printed for either, as they test only for non-zero.
    f->showProgress = layout->progress == PROGRESS_VERBOSE_ONE
        ? f->verbose == 1 : f->verbose != 0;

    // The checks have established that these values are whole and in range, so coercing a double
    // such as 50.0 to an integer loses nothing.
    f->initialSusceptibles =
        INTEGER(protect_coerced(f, initialSusceptibles, INTSXP))[0];
    f->removalTimes = REAL(protect_coerced(f, removalTimes, REALSXP));
    f->priors = protect_coerced(f, priors, VECSXP);
    f->initialValues = protect_coerced(f, initialValues, VECSXP);
    f->iterations = INTEGER(protect_coerced(f, iterations, INTSXP))[0];
    f->burnIn = INTEGER(protect_coerced(f, burnIn, INTSXP))[0];
    f->thin = INTEGER(protect_coerced(f, thin, INTSXP))[0];
    f->sampleSize = INTEGER(protect_coerced(f, sampleSize, INTSXP))[0];

    // 250 iterations give a dot every 3 (2.5 rounded up) and a count every 25. The floor of 1
    // matters for 0 iterations, where the interval would be 0 and the remainder in
    // frame_iteration_done undefined.
    double every100 = ceil(f->iterations / 100.0);
    double every10 = ceil(f->iterations / 10.0);
    f->every100 = every100 < 1 ? 1 : (int) every100;
    f->every10 = every10 < 1 ? 1 : (int) every10;
}

int frame_integer(const SamplerFrame *f, FrameList list, const char *key)
{
    return Rf_asInteger(getListElement(list_of(f, list), key));
}

// Reads through REAL without a test, so the key must be one that the checks require to be a double
// vector.
double frame_scalar(const SamplerFrame *f, FrameList list, const char *key)
{
    return REAL(getListElement(list_of(f, list), key))[0];
}

void frame_pair(const SamplerFrame *f, FrameList list, const char *key,
                double pair[2])
{
    const double *x = REAL(getListElement(list_of(f, list), key));
    pair[0] = x[0];
    pair[1] = x[1];
}

// Points into the list's own element, not a copy; use frame_copy for values the sampler is going
// to change.
const double *frame_values(const SamplerFrame *f, FrameList list,
                           const char *key)
{
    return REAL(getListElement(list_of(f, list), key));
}

// The vector stays protected until frame_result, so later allocations cannot cause it to be
// collected. Numeric contents are not initialised by R: callers must fill them.
static SEXP protect_new(SamplerFrame *f, SEXPTYPE type, R_xlen_t length)
{
    SEXP x = PROTECT(Rf_allocVector(type, length));
    f->nProtected++;
    return x;
}

/* A protected vector of `length` elements, each `fill`, its data read
 * through `data` (REAL, INTEGER); `holder`, when given, receives it. */
template <typename T>
static T *protect_filled(SamplerFrame *f, SEXPTYPE type, R_xlen_t length,
                         T fill, T *(*data)(SEXP), SEXP *holder)
{
    SEXP x = protect_new(f, type, length);
    if (holder) *holder = x;
    T *values = data(x);
    for (R_xlen_t i = 0; i < length; i++) values[i] = fill;
    return values;
}

/* NA marks the slots that no kept iteration reaches (sampleSize above the
 * number of kept iterations, or no kept iteration at all). */
static double *frame_chain(SamplerFrame *f, SEXP *holder)
{
    return protect_filled<double>(f, REALSXP, f->sampleSize, NA_REAL, REAL,
                                  holder);
}

// The current and proposed times begin as two separate copies of the same starting values, so
// changing one leaves the other and the caller's list untouched. The running sum is the data of
// the meanTimes vector itself, so averaging it in place completes that R object. The timeline has
// 2 n events, an infection and a removal per individual.
void frame_sir_times(SamplerFrame *f, SirTimes *times)
{
    times->inf = frame_copy(f, LIST_INITIAL_VALUES, "infectionTimes", 0.0);
    times->proposed = frame_copy(f, LIST_INITIAL_VALUES, "infectionTimes",
                                 0.0);
    times->bounds = frame_copy(f, LIST_SETTINGS, "infectedBeforeDay", 0.0);
    times->sum = frame_reals(f, f->n, &times->meanTimes);
    frame_timeline(f, 2 * f->n, 0, &times->tl);
}

void frame_chains(SamplerFrame *f, int count, FrameChains *chains)
{
    chains->count = count;
    for (int k = 0; k < count; k++)
        chains->slots[k] = frame_chain(f, &chains->holders[k]);
}

// The slot is what frame_iteration_done returned, and -1 must be filtered out first. Values are
// taken in chain order, one for each chain.
void frame_record(const FrameChains *chains, int slot, const double *values)
{
    for (int k = 0; k < chains->count; k++) chains->slots[k][slot] = values[k];
}

double *frame_reals(SamplerFrame *f, R_xlen_t length, SEXP *holder)
{
    return protect_filled<double>(f, REALSXP, length, 0.0, REAL, holder);
}

int *frame_integers(SamplerFrame *f, R_xlen_t length, SEXP *holder)
{
    return protect_filled<int>(f, INTSXP, length, 0, INTEGER, holder);
}

// Subtracts shift from each of the first n elements. The new vector is not zeroed beforehand
// because the loop writes all of it.
double *frame_copy(SamplerFrame *f, FrameList list, const char *key,
                   double shift)
{
    const double *x = frame_values(f, list, key);
    double *copy = REAL(protect_new(f, REALSXP, f->n));
    for (int j = 0; j < f->n; j++) copy[j] = x[j] - shift;
    return copy;
}

// The count arrays are one longer than the event arrays: they hold the counts before each event
// and those after the last. A NULL exposed array is how the timeline code recognises the SIR
// model.
void frame_timeline(SamplerFrame *f, int events, int withExposed,
                    TimelineScratch *scratch)
{
    scratch->times = frame_reals(f, events, NULL);
    scratch->codes = frame_integers(f, events, NULL);
    scratch->susceptible = frame_integers(f, events + 1, NULL);
    scratch->exposed = withExposed ? frame_integers(f, events + 1, NULL)
                                   : NULL;
    scratch->infective = frame_integers(f, events + 1, NULL);
}

void frame_start_rng(const SamplerFrame *f)
{
    if (f->layout->deferRng) GetRNGstate();
}

// Returns the chain slot for iteration i, or -1 if it is not kept. With burnIn 100 and thin 10,
// iteration 100 gives slot 0, 105 gives -1 and 110 gives slot 1.
int frame_iteration_done(const SamplerFrame *f, long long i)
{
    if (f->showProgress) {
        if (i % f->every100 == 0) Rprintf(".");
        if (i % f->every10 == 0) Rprintf("   %lld\n", i);
    }
    /* Long runs stay interruptible; no C++ object is alive here. */
    if (i % INTERRUPT_PERIOD == 0) R_CheckUserInterrupt();
    if (i < f->burnIn || (i - f->burnIn) % f->thin != 0) return -1;
    // The cast cannot overflow for i up to iterations, because check_arguments has bounded the
    // last slot by sampleSize.
    return (int) ((i - f->burnIn) / f->thin);
}

void frame_accumulate(const SamplerFrame *f, double *sum, const double *x)
{
    for (int j = 0; j < f->n; j++) sum[j] += x[j];
}

// Stores the state whether it was read in frame_open or in frame_start_rng, so that R's next draws
// continue from where the sampler stopped. It belongs after the last draw.
void frame_end_rng(const SamplerFrame *f)
{
    (void) f;
    PutRNGstate();
}

// Overwrites the sums with the means, so it must run once per vector, after the last
// frame_accumulate; a second call would divide again.
void frame_average(const SamplerFrame *f, double *sum)
{
    for (int j = 0; j < f->n; j++) sum[j] /= f->sampleSize;
}

void frame_table_sir(const SamplerFrame *f, const double *meanInfection)
{
    if (!f->verbose) return;
    for (int j = 0; j < f->n; j++)
        Rprintf("%2d  %8.4f   %2.0f\n", j, meanInfection[j],
                f->removalTimes[j]);
}

void frame_table_seir(const SamplerFrame *f, const double *first,
                      const double *second)
{
    if (!f->verbose) return;
    for (int j = 0; j < f->n; j++)
        Rprintf("%2d  %8.4f   %8.4f   %2.0f\n", j, first[j], second[j],
                f->removalTimes[j]);
}

// Averaging has to precede the table, which prints the contents of sumInf as means. The caller's
// vector holds means from here on.
void frame_close_sir(const SamplerFrame *f, double *sumInf)
{
    frame_end_rng(f);
    frame_average(f, sumInf);
    frame_table_sir(f, sumInf);
}

void frame_close_seir(const SamplerFrame *f, double *sumInf, double *sumLat)
{
    frame_end_rng(f);
    frame_average(f, sumInf);
    frame_average(f, sumLat);
    frame_table_seir(f, sumInf, sumLat);
}

// Takes m names but only m - 1 elements, since the acceptance counts are added as the last one.
// The elements must still be protected by the frame when they are passed in, as three allocations
// happen before they are stored.
SEXP frame_result(SamplerFrame *f, int m, const char *const *names,
                  const SEXP *elements, const int *accepted, int nAccepted)
{
    SEXP result = protect_new(f, VECSXP, m);
    SEXP acceptance = protect_new(f, INTSXP, nAccepted);
    SEXP labels = protect_new(f, STRSXP, m);
    for (int k = 0; k < nAccepted; k++) INTEGER(acceptance)[k] = accepted[k];
    for (int k = 0; k < m; k++)
        SET_STRING_ELT(labels, k, Rf_mkChar(names[k]));
    Rf_setAttrib(result, R_NamesSymbol, labels);
    for (int k = 0; k < m - 1; k++) SET_VECTOR_ELT(result, k, elements[k]);
    SET_VECTOR_ELT(result, m - 1, acceptance);
    // Balances every PROTECT made through the frame, as R requires before a .Call returns. From
    // here the result itself is unprotected, so the caller should return it without allocating,
    // and pointers obtained from the frame may no longer be used.
    UNPROTECT(f->nProtected);
    f->nProtected = 0;
    return result;
}

// Orders the result as chains, then extras, then acceptance counts, and names must follow that
// order: 3 chains and 1 extra need 5 names.
SEXP frame_chains_result(SamplerFrame *f, const FrameChains *chains,
                         const char *const *names, const SEXP *extra,
                         int nExtra, const int *accepted, int nAccepted)
{
    // The fixed size requires that the chains and extras together number no more than
    // FRAME_MAX_CHAINS + 2; the loops below do not check it.
    SEXP elements[FRAME_MAX_CHAINS + 2];
    int m = 0;
    for (int k = 0; k < chains->count; k++) elements[m++] = chains->holders[k];
    for (int k = 0; k < nExtra; k++) elements[m++] = extra[k];
    return frame_result(f, m + 1, names, elements, accepted, nAccepted);
}
