#include "host/gl/letterbox.h"

#include <cstdint>

namespace zarnith {

namespace {

// numerator / denominator rounded to the nearest whole number, at least 1.
int roundedQuotient(int64_t numerator, int64_t denominator) {
    const int64_t quotient = (2 * numerator + denominator) / (2 * denominator);
    return quotient > 0 ? static_cast<int>(quotient) : 1;
}

}  // namespace

PresentRect letterboxRect(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return PresentRect{};
    PresentRect rect;
    // Compare the aspect ratios without dividing: the target is relatively narrower when
    // targetWidth / targetHeight < pictureWidth / pictureHeight.
    const int64_t targetByPicture = int64_t(targetWidth) * pictureHeight;
    const int64_t pictureByTarget = int64_t(pictureWidth) * targetHeight;
    if (targetByPicture == pictureByTarget) {
        rect.width = targetWidth;
        rect.height = targetHeight;
    } else if (targetByPicture < pictureByTarget) {
        // Full width, bars at the top and bottom.
        rect.width = targetWidth;
        rect.height = roundedQuotient(targetByPicture, pictureWidth);
    } else {
        // Full height, bars at the sides.
        rect.height = targetHeight;
        rect.width = roundedQuotient(pictureByTarget, pictureHeight);
    }
    if (rect.width > targetWidth) rect.width = targetWidth;
    if (rect.height > targetHeight) rect.height = targetHeight;
    rect.x = (targetWidth - rect.width) / 2;
    rect.y = (targetHeight - rect.height) / 2;
    return rect;
}

}  // namespace zarnith
