// Where a picture goes on a target of another size: scaled as large as fits with its aspect
// ratio kept and centred, so the rest of the target shows bars at the sides or at the top
// and bottom. Present puts the back buffer onto the window's drawable this way, so a picture
// is never cropped or stretched, whatever size the window really has.
#pragma once

namespace zarnith {

struct PresentRect {
    // From the lower left corner of the target, as OpenGL counts.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PresentRect&) const = default;
};

// An empty rectangle when either size is empty; the whole target when the aspect ratios are
// equal. Each side of a non-empty result is at least one pixel.
PresentRect letterboxRect(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight);

}  // namespace zarnith
