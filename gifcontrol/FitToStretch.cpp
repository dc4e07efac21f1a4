/*
 * Works out the drawn size and the scale ratios of a GIF canvas inside a control from the stretch
 * mode.
 */
#include "FitToStretch.h"

#include <algorithm>
#include <cmath>

namespace pexadu::gif {

std::int32_t roundHalfEven(double x)
{
    const double r = std::nearbyint(x);  // the default rounding mode is to nearest, ties to even
    // The negated tests also catch NaN, which compares false and so gives INT32_MIN; casting it
    // directly would be undefined.
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (!(r < 2147483647.0)) return INT32_MAX;
    return static_cast<std::int32_t>(r);
}

Fit fitToStretch(int stretch, std::int32_t width, std::int32_t height, std::int32_t canvasWidth,
                 std::int32_t canvasHeight)
{
    Fit fit{width, height, 1.0f, 1.0f};
    // An empty canvas would divide by zero below, so the control's size goes back with ratios of
    // 1.
    if (canvasWidth <= 0 || canvasHeight <= 0) return fit;
    const double qx = static_cast<double>(width) / canvasWidth;
    const double qy = static_cast<double>(height) / canvasHeight;
    switch (stretch) {
    case 0:
        fit.width = std::min(width, canvasWidth);
        fit.height = std::min(height, canvasHeight);
        return fit;
    case 2:
        fit.ratioX = static_cast<float>(qx);
        fit.ratioY = static_cast<float>(qy);
        return fit;
    case 4:
        fit.width = canvasWidth;
        fit.height = canvasHeight;
        return fit;
    case 3:
        // Only when both quotients pass 1 would the smaller one enlarge the GIF, so only then is
        // the ratio held at 1.
        if (qx > 1.0 && qy > 1.0) {
            fit.ratioX = fit.ratioY = 1.0f;
        } else {
            fit.ratioX = fit.ratioY = static_cast<float>(std::min(qx, qy));
        }
        break;
    default:
        // The smaller quotient fits both sides: a 200x50 canvas in a 100x100 control gives
        // min(0.5, 2) = 0.5, so 100x25.
        fit.ratioX = fit.ratioY = static_cast<float>(std::min(qx, qy));
        break;
    }
    fit.width = roundHalfEven(static_cast<double>(fit.ratioX) * canvasWidth);
    fit.height = roundHalfEven(static_cast<double>(fit.ratioY) * canvasHeight);
    return fit;
}

}  // namespace pexadu::gif
