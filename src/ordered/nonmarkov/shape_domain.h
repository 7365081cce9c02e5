/*
 * The domain of the infectious-period shape under slice sampling: stepping
 * out never leaves it, so a starting shape must lie inside.
 */
#ifndef CONTAGIUM_SHAPE_DOMAIN_H
#define CONTAGIUM_SHAPE_DOMAIN_H

static const double SHAPE_LOW = 0.01, SHAPE_HIGH = 100.0;

#endif
