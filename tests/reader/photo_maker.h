// Photos of a sheet made by the tests: the sheet at one pixel per module laid
// on a grey background at another scale, turned, in perspective, blurred,
// with noise, saved as PNG or as a JPEG of a given quality, whole or in part;
// and as a phone takes them: bulged by its lens, the light falling off across
// the page and towards the corners, paper never white and ink never black.
#pragma once

#include <cstdint>
#include <string>

#include "support/qr_readers.h"

namespace reader_test {

struct PhotoOptions {
  double pixelsPerModule = 4;
  double degrees = 0;      // turned clockwise about the centre
  double perspective = 0;  // the top edge this much wider than the middle, the bottom as much narrower
  int blurRadius = 0;      // box blur passes of this radius (two passes)
  int noise = 0;           // uniform noise of +- this many grey levels
  int jpegQuality = 0;     // 0: saved as PNG
  double shade = 0;        // light falls off from left to right by this fraction
  // The part of the sheet in the photo, as fractions of its width and height.
  double left = 0, top = 0, right = 1, bottom = 1;
  double barrel = 0;      // lens bulge: a point at the photo's corner is drawn this fraction further in
  double vignette = 0;    // light falls off towards the photo's corners by this fraction
  int paper = 255;        // the sheet's white as photographed
  int ink = 0;            // the sheet's black as photographed
  double blurSigma = 0;   // Gaussian blur of this many pixels, after the box blur
  std::uint32_t seed = 12345;  // of the noise
  // A corner of the sheet out of the picture (1 top left, 2 top right, 3
  // bottom right, 4 bottom left; 0 none), this fraction of its width and height.
  int hiddenCorner = 0;
  double hiddenPart = 0.4;
};

// A photo as a phone takes it, drawn from seed (which also seeds its noise)
// over the range phones give: 2.6 to 4.5 pixels per module at the centre,
// turned up to 25 degrees, tilted up to 0.22, bulged up to 0.06, light falling
// off across the page by up to a third and towards the corners by 0.1 to 0.4,
// paper at 185 to 235 and ink at 35 to 95, Gaussian blur of 0.4 to 1.3
// pixels, noise of 4 to 14 levels, JPEG quality 55 to 85.
PhotoOptions PhoneLikePhoto(std::uint32_t seed);

// Draws the photo of sheet (one pixel per module) into photo, unsaved (its
// jpegQuality is not applied). Returns 0 when the options make no picture.
int DrawPhoto(const brelvo_test::LumImage& sheet, const PhotoOptions& options, brelvo_test::LumImage& photo);

// Writes the photo of sheet (one pixel per module) to path. Returns 0 when the
// options make no picture or the file could not be written.
int MakePhoto(const brelvo_test::LumImage& sheet, const PhotoOptions& options, const std::string& path);

// Saves a luminance picture as PNG.
int SaveLumPng(const brelvo_test::LumImage& image, const std::string& path);

// Saves a luminance picture as BMP.
int SaveLumBmp(const brelvo_test::LumImage& image, const std::string& path);

}  // namespace reader_test
