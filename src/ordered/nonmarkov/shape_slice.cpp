#include <R.h>
#include <Rmath.h>

#include "shape_slice.h"
#include "../samplers/slice_bounded.h"

void shape_slice_update(const SamplerFrame *f, const char *shapeName,
                        double *a, void *record, LogDensityFn density)
{
    double L, R;
    double y = density(*a, record) - exp_rand();
    steppingOut(y, *a, record, density, &L, &R);
    if (slice_shrink_bounded(y, a, record, density, L, R)) return;
    /* Only plain C data is alive in the samplers, so the error may unwind
     * from here; the frame's protections go with it. */
    frame_fail(f, "the slice update of %s (now %g) found no point of "
               "[%g, %g] above the slice level %g in %d candidates; the "
               "log density there is %g (check its prior and the current "
               "infectious periods)", shapeName, *a, L, R, y,
               SLICE_MAX_SHRINKS, density(*a, record));
}
