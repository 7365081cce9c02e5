/*
 * The ordered samplers in one table: the layout of each entry point (its
 * name, the fewest individuals it takes, when it prints progress, whether
 * it fetches R's random state only just before its loop, and its set of
 * keys), and the keys of settings, priors and initialValues that the
 * samplers read, each naming the sets that hold it. frame_open() checks a
 * sampler's keys in the table's order, the order in which each sampler
 * has always checked them; a key whose place differs between samplers is
 * listed once per place.
 */
#include "frame.h"

enum {
    SIR_PERIODS = KEYS_GAMMA_SIR | KEYS_WEIBULL_SIR,
    SIRS = KEYS_EXP_SIR | SIR_PERIODS,
    FSEIR_PERIODS = KEYS_GAMMA_FSEIR | KEYS_WEIBULL_FSEIR,
    KNOWN_LATENT = KEYS_EXP_VSEIR | KEYS_EXP_FSEIR | FSEIR_PERIODS,
    SEIRS = KEYS_EXP_SEIR | KNOWN_LATENT,
    EXP_SEIRS = KEYS_EXP_SEIR | KEYS_EXP_VSEIR | KEYS_EXP_FSEIR,
    ALL = SIRS | SEIRS
};

const FrameKey frameKeys[] = {
    {LIST_SETTINGS, "verbose", KEY_INTEGER, ALL},
    {LIST_SETTINGS, "missingInfectionTimes", KEY_INTEGER, SIRS},
    {LIST_SETTINGS, "fixedLatent", KEY_SCALAR, KNOWN_LATENT},
    {LIST_SETTINGS, "InfPeriod", KEY_TWO, KEYS_EXP_SEIR | KEYS_EXP_VSEIR},
    {LIST_SETTINGS, "LatPeriod", KEY_SCALAR, KEYS_EXP_SEIR | KEYS_EXP_VSEIR},
    {LIST_SETTINGS, "minInfPeriod", KEY_SCALAR,
     KEYS_EXP_FSEIR | FSEIR_PERIODS},
    {LIST_SETTINGS, "updateIniInfGibbs", KEY_INTEGER,
     KEYS_EXP_VSEIR | KEYS_EXP_FSEIR | KEYS_GAMMA_FSEIR},
    {LIST_SETTINGS, "minimumLikelyInfectionTime", KEY_SCALAR, SEIRS},
    {LIST_SETTINGS, "infectedBeforeDay", KEY_INDIVIDUAL, ALL},
    {LIST_SETTINGS, "minimumLikelyInfectionTime", KEY_SCALAR, SIR_PERIODS},
    {LIST_PRIORS, "infectionRate", KEY_PAIR, ALL},
    {LIST_PRIORS, "latencyRate", KEY_PAIR, KEYS_EXP_SEIR},
    {LIST_PRIORS, "removalRate", KEY_PAIR, KEYS_EXP_SIR | EXP_SEIRS},
    {LIST_PRIORS, "infectiousScale", KEY_PAIR, SIR_PERIODS | FSEIR_PERIODS},
    {LIST_PRIORS, "infectiousShape", KEY_PAIR, SIR_PERIODS | FSEIR_PERIODS},
    {LIST_PRIORS, "theta", KEY_SCALAR, KEYS_EXP_SIR},
    {LIST_PRIORS, "theta", KEY_PAIR, KEYS_GAMMA_SIR},
    {LIST_PRIORS, "theta", KEY_TWO, EXP_SEIRS | KEYS_GAMMA_FSEIR},
    {LIST_INITIAL_VALUES, "infectionTimes", KEY_INDIVIDUAL,
     SIRS | KEYS_EXP_SEIR},
    {LIST_INITIAL_VALUES, "latencyTimes", KEY_INDIVIDUAL, SEIRS},
    {LIST_INITIAL_VALUES, "infectionRate", KEY_SCALAR, ALL},
    {LIST_INITIAL_VALUES, "latencyRate", KEY_SCALAR, KEYS_EXP_SEIR},
    {LIST_INITIAL_VALUES, "removalRate", KEY_SCALAR,
     KEYS_EXP_SIR | EXP_SEIRS},
    {LIST_INITIAL_VALUES, "infectiousScale", KEY_SCALAR,
     SIR_PERIODS | FSEIR_PERIODS},
    {LIST_INITIAL_VALUES, "infectiousShape", KEY_SCALAR,
     SIR_PERIODS | FSEIR_PERIODS},
};

const int frameKeyCount = (int) (sizeof frameKeys / sizeof frameKeys[0]);

const SamplerLayout expSirLayout = {
    "expMH_SIR", 1, PROGRESS_VERBOSE_ONE, 0, KEYS_EXP_SIR};
const SamplerLayout gammaSirLayout = {
    "gammaMH_SIR", 1, PROGRESS_VERBOSE_ONE, 0, KEYS_GAMMA_SIR};
const SamplerLayout weibullSirLayout = {
    "weibullMH_SIR", 1, PROGRESS_VERBOSE_ONE, 0, KEYS_WEIBULL_SIR};
/* The ARMS twins read the same keys; gammaMH_SIRars looks up
 * "minimumLikelyInfectionTime" but never uses it. */
const SamplerLayout gammaSirArsLayout = {
    "gammaMH_SIRars", 1, PROGRESS_VERBOSE_ONE, 1, KEYS_GAMMA_SIR};
const SamplerLayout weibullSirArsLayout = {
    "weibullMH_SIRars", 1, PROGRESS_VERBOSE_ONE, 1, KEYS_WEIBULL_SIR};
/* The SEIR samplers take 3 individuals at least: the k = 1 rows of their
 * proposals read individual 2's times. */
const SamplerLayout expSeirLayout = {
    "expMH_SEIR", 3, PROGRESS_VERBOSE_ANY, 0, KEYS_EXP_SEIR};
const SamplerLayout expVseirLayout = {
    "expMH_vSEIR", 3, PROGRESS_VERBOSE_ANY, 0, KEYS_EXP_VSEIR};
const SamplerLayout expFseirLayout = {
    "expMH_fSEIR", 3, PROGRESS_VERBOSE_ANY, 0, KEYS_EXP_FSEIR};
const SamplerLayout gammaFseirLayout = {
    "gammaMH_fSEIR", 3, PROGRESS_VERBOSE_ANY, 0, KEYS_GAMMA_FSEIR};
const SamplerLayout weibullFseirLayout = {
    "weibullMH_fSEIR", 3, PROGRESS_VERBOSE_ANY, 0, KEYS_WEIBULL_FSEIR};
