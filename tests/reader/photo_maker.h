// Photos of a sheet made by the tests: the sheet at one pixel per module laid
// on a grey background at another scale, turned, in perspective, blurred,
// with noise, saved as PNG or as a JPEG of a given quality, whole or in part;
// and as a phone takes them: bulged by its lens, the light falling off across
// the page and towards the corners, paper never white and ink never black,
// glare and shadow, a curled or folded page, out of focus or moved, through a
// colour sensor's mosaic and a phone's sharpening, or as frames of a video.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // As a phone sees a page it cannot hold flat or light evenly:
  double glare = 0;               // a specular patch that saturates: its radius, a fraction of the photo's smaller side
  double glareX = 0.5, glareY = 0.5;  // its centre, fractions of the photo's width and height
  double shadow = 0;              // a soft shadow over the photo's left part takes this fraction of the light
  double shadowEdge = 0.5;        // where its edge runs, a fraction of the photo's width; it softens over a tenth
  double curl = 0;                // the page curled: its rows bow by this many of the photo's pixels at the middle
  double fold = 0;                // the page folded upright at foldAt: past it the rows turn by this slope
  double foldAt = 0.5;            // a fraction of the photo's width
  double defocus = 0;             // out of focus: a disk of this many pixels' radius
  double motion = 0;              // moved while taken: a line of this many pixels
  double motionDegrees = 0;       // its direction, clockwise from the rows
  bool bayer = false;             // a colour sensor's mosaic, its demosaic, and the grey taken back from the colours
  double sharpen = 0;             // a phone's sharpening with its halos: this share of the detail added back
};

// Frames of a hand-held pass over a sheet as a phone's video takes them:
// count frames of the sheet at pixelsPerModule, each showing a window of
// half its width moving from the left edge to the right, shaking a little,
// blurred by the motion and compressed, drawn from seed.
std::vector<PhotoOptions> HandHeldPass(int count, double pixelsPerModule, std::uint32_t seed);

// A photo as a phone takes it, drawn from seed (which also seeds its noise)
// over the range phones give: 2.6 to 4.5 pixels per module at the centre,
// turned up to 25 degrees, tilted up to 0.22, bulged up to 0.06, light falling
// off across the page by up to a third and towards the corners by 0.1 to 0.4,
// paper at 185 to 235 and ink at 35 to 95, Gaussian blur of 0.4 to 1.3
// pixels, noise of 4 to 14 levels, JPEG quality 55 to 85.
PhotoOptions PhoneLikePhoto(std::uint32_t seed);

// The same photo with what a phone adds drawn from seed as well: in half of
// them glare that saturates (a radius of 3 to 9 hundredths of the photo), a
// soft shadow taking up to 0.7 of the light, a curl of up to 6 pixels or a
// fold of up to 0.03, defocus as a disk of up to 1.2 pixels or motion of up
// to 2 pixels, a colour sensor's mosaic, sharpening of up to 1.
PhotoOptions PhoneEffectsPhoto(std::uint32_t seed);

// Draws the photo of sheet (one pixel per module) into photo, unsaved (its
// jpegQuality is not applied). Returns 0 when the options make no picture.
int DrawPhoto(const brelvo_test::LumImage& sheet, const PhotoOptions& options, brelvo_test::LumImage& photo);

// What the camera adds to a photo drawn in place, in DrawPhoto's order: the
// light falling off across the page, shadow, defocus, motion, blur, glare,
// noise, mosaic, sharpening (not the JPEG: the photo is not saved).
void AddPhoneEffects(brelvo_test::LumImage& photo, const PhotoOptions& options);

// Writes the photo of sheet (one pixel per module) to path. Returns 0 when the
// options make no picture or the file could not be written.
int MakePhoto(const brelvo_test::LumImage& sheet, const PhotoOptions& options, const std::string& path);

// Saves a luminance picture as PNG.
int SaveLumPng(const brelvo_test::LumImage& image, const std::string& path);

// Saves a luminance picture as BMP.
int SaveLumBmp(const brelvo_test::LumImage& image, const std::string& path);

// Saves a luminance picture as a JPEG of quality (1 to 100).
int SaveLumJpeg(const brelvo_test::LumImage& image, const std::string& path, int quality);

}  // namespace reader_test
