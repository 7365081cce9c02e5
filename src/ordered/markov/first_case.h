/*
 * The count the SEIR samplers' direct draw of the first case needs: how
 * many susceptibles the first case alone puts under infection pressure.
 */
#ifndef CONTAGIUM_FIRST_CASE_H
#define CONTAGIUM_FIRST_CASE_H

#include "frame.h"

/* Susceptibles between the first and the second infection, as the
 * likelihood counts them: its timeline starts from initialSusceptibles
 * plus the cases removed at exactly 0.0, and the first infection takes
 * one of them. With a single removal at 0.0 this is initialSusceptibles;
 * a tie at 0.0 adds one per further case, and no removal at 0.0 takes one
 * away. */
static inline int first_gap_susceptibles(const SamplerFrame *f)
{
    int removedAtZero = 0;
    for (int j = 0; j < f->n; j++)
        if (f->removalTimes[j] == 0.0) removedAtZero++;
    return f->initialSusceptibles + removedAtZero - 1;
}

#endif
