/*
 * What the .Call entries of the layered samplers share: checking the
 * layers of groups (R errors only, before any C++ object exists) and
 * building them.
 */
#ifndef CONTAGIUM_LABELLED_GROUP_CALL_H
#define CONTAGIUM_LABELLED_GROUP_CALL_H

#include <vector>

#include "group_layers.h"
#include "grouped_sir_chain.h"
#include "r_boundary.h"

namespace contagium {
namespace labelled {

/* The number of layers, after checking each (R errors only). */
inline int checked_layers(SEXP groups, R_xlen_t n)
{
    if (TYPEOF(groups) != VECSXP || XLENGTH(groups) < 1 ||
        XLENGTH(groups) > MAX_GROUP_LAYERS) {
        Rf_error("'groups' must be a list of 1 to %d layers",
                 MAX_GROUP_LAYERS);
    }
    for (R_xlen_t l = 0; l < XLENGTH(groups); l++) {
        SEXP layer = VECTOR_ELT(groups, l);
        SEXP cases = required_element(layer, "case", INTSXP, n);
        SEXP never = getListElement(layer, "neverInfected");
        if (TYPEOF(never) != REALSXP || XLENGTH(never) < 1) {
            Rf_error("'neverInfected' must be a double vector");
        }
        const R_xlen_t G = XLENGTH(never);
        for (R_xlen_t g = 0; g < G; g++) {
            const double v = REAL(never)[g];
            if (!(v >= 0 && R_FINITE(v))) {
                Rf_error("'neverInfected' must hold counts of at least 0");
            }
        }
        for (R_xlen_t c = 0; c < n; c++) {
            const int g = INTEGER(cases)[c];
            if (g == NA_INTEGER || g < 0 || g >= G) {
                Rf_error("'case' of layer %d must hold groups 0 to %d",
                         (int) l + 1, (int) G - 1);
            }
        }
    }
    return (int) XLENGTH(groups);
}

inline std::vector<GroupLayer> layers_of(SEXP groups, R_xlen_t n)
{
    std::vector<GroupLayer> layers;
    for (R_xlen_t l = 0; l < XLENGTH(groups); l++) {
        SEXP layer = VECTOR_ELT(groups, l);
        const int *cases = INTEGER(getListElement(layer, "case"));
        SEXP never = getListElement(layer, "neverInfected");
        layers.emplace_back(
            std::vector<int>(cases, cases + n),
            std::vector<double>(REAL(never), REAL(never) + XLENGTH(never)));
    }
    return layers;
}

/* The individuals the layers hold must be the population. */
inline void check_layer_sizes(SEXP groups, R_xlen_t n, double population)
{
    for (R_xlen_t l = 0; l < XLENGTH(groups); l++) {
        SEXP never = getListElement(VECTOR_ELT(groups, l), "neverInfected");
        double total = (double) n;
        for (R_xlen_t g = 0; g < XLENGTH(never); g++) total += REAL(never)[g];
        if (total != population) {
            Rf_error("layer %d holds %g individuals, not the population %g",
                     (int) l + 1, total, population);
        }
    }
}


/* The community's and the layers' starting rates from the state:
 * beta, layerRate1 .. layerRateL, into rates[0 .. L]. */
inline void checked_layer_rates(SEXP state, int L, double *rates)
{
    const char *const names[MAX_GROUP_LAYERS] = {
        "layerRate1", "layerRate2", "layerRate3", "layerRate4",
        "layerRate5", "layerRate6", "layerRate7", "layerRate8"};
    rates[0] = required_real(state, "beta");
    for (int l = 0; l < L; l++) rates[l + 1] = required_real(state, names[l]);
    check_positive_values(rates, L + 1, "the infection rates");
}

}  // namespace labelled
}  // namespace contagium

#endif
