// Geometry and pixel work that helps the readers: a plane-to-plane mapping
// fitted to point pairs, a region of a picture resampled upright, scaling and
// thresholding.
#pragma once

#include "reader/picture/lum_picture.h"

struct PlanePoint {
  double x = 0;
  double y = 0;
};

// Four corners of a symbol in its own order: top left, top right, bottom
// right, bottom left.
struct Quad {
  PlanePoint corner[4];
};

// A projective mapping of the plane, row-major 3 x 3 with the last entry 1.
struct Homography {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Fits the mapping that takes from[i] to to[i] (least squares for more than
// four pairs). Returns 0 when the points do not fix one (fewer than four, or
// three on a line).
int FitHomography(const PlanePoint* from, const PlanePoint* to, int count, Homography& mapping);

PlanePoint MapPoint(const Homography& mapping, PlanePoint point);

// A width x height picture whose pixel (x, y) is the source sampled at
// MapPoint(outputToSource, (x + 0.5, y + 0.5)), interpolated; white outside the source.
LumPicture WarpPicture(const LumPicture& source, const Homography& outputToSource, int width, int height);

// The picture resized by factor (0.25 to 4), interpolated.
LumPicture ScalePicture(const LumPicture& source, double factor);

// Black and white by the mean of each pixel's neighbourhood (radius pixels):
// evens out uneven light and removes the grey of blur and JPEG noise.
LumPicture ThresholdPicture(const LumPicture& source, int radius);
