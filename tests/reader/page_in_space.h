// Photos of a sheet as a page in space: the paper flat, curled round a
// cylinder, folded along a crease, or both, photographed by a pinhole camera
// with a pose (tilted, turned) through a lens that bulges or pinches, then
// with what the photo maker's phone adds (light, blur, noise, mosaic,
// sharpening, JPEG). Unlike the photo maker's curl, which bows rows in the
// photo, the bend here is the paper's own, so perspective and bend mix as
// they do on a desk. Every module centre's place in the photo is known, and
// from it how far each symbol departs from one perspective view and whether
// every module of it is readable where it truly lies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "photo_maker.h"
#include "support/qr_readers.h"

namespace reader_test {

struct PagePose {
  // The paper. The curl's axis and the fold's crease run the same way in the
  // page (a sheet that is both keeps straight rulings, as paper does).
  double bendDegrees = 90;  // their direction in the page, from its rows (90: up and down the page)
  double curlRadius = 0;    // in page widths; 0 flat; positive brings the edges towards the camera
  double foldDegrees = 0;   // the part past the crease turned by this, positive towards the camera
  double foldAt = 0.5;      // the crease passes the page's middle row this fraction of its width across
  // The camera, aimed at the page's centre.
  double tiltDegrees = 0;        // its axis from the page's normal
  double tiltTowardsDegrees = 0; // the direction in the page it leans to, from the rows
  double turnDegrees = 0;        // the photo turned about the camera's axis, clockwise
  double distance = 1.3;         // from the page's centre, in page diagonals
  double pixelsPerModule = 3;    // at the page's centre, across the tilt
  // The lens: a point at the photo's corner drawn this fraction nearer the
  // centre (positive: barrel, the page bulges) or further (negative: pincushion).
  double lens = 0;
  // Paper, ink, vignette and what AddPhoneEffects adds; jpegQuality when
  // saved. Its geometry (turn, perspective, bulge, curl, fold, crop) is not used.
  PhotoOptions phone;
};

struct PhotoPoint {
  double x = 0, y = 0;  // in photo pixels, (0, 0) the top left pixel's corner
};

// Where one symbol's modules are in the photo.
struct SymbolTruth {
  int position = 0;  // on the sheet, 0 first
  int side = 0;      // modules
  std::vector<PhotoPoint> centres;  // every module's centre, row by row
  std::vector<bool> dark;           // every module, row by row
};

struct BentPagePhoto {
  brelvo_test::LumImage photo;
  std::vector<SymbolTruth> symbols;
};

// A pose drawn from seed over the spread a bench of bent pages measures: a
// third folded by 5 to 25 degrees either way, a third curled round 2 to 6
// page widths either way, a third both, the bend running within 30 degrees of
// up and down the page; tilted up to 35 degrees towards any side, turned any
// way, 1.8 to 3.5 pixels per module, a lens from a little pincushion to a
// little barrel; paper at 195 to 235, ink at 35 to 75, a vignette, Gaussian
// blur of 0.35 to 0.7 pixels, noise of 2 to 6 levels, JPEG quality 75 to 92.
PagePose BentPagePose(std::uint32_t seed);

// Photographs sheet (one pixel per module, total symbols of version laid out
// in the sheet's grid with their quiet zones). Returns 0 when the pose makes
// no picture (the page behind the camera, or a photo too large).
int PhotographBentPage(const brelvo_test::LumImage& sheet, int version, int total, const PagePose& pose, BentPagePhoto& out);

// How far the symbol departs from one perspective view: one homography
// fitted to its true module centres by least squares, and the largest
// distance of a centre from where it puts it, in the symbol's mean module
// widths in the photo.
double DepartureFromOnePerspective(const SymbolTruth& symbol);

// 1 when every module of the symbol reads right at its true place: the photo
// sampled at each true centre against the midpoint of the symbol's own dark
// and light samples around it (seven modules square), compared with the
// module.
int IsClear(const brelvo_test::LumImage& photo, const SymbolTruth& symbol);

// Saves the photo as pose.phone.jpegQuality says (0: PNG).
int SaveBentPagePhoto(const BentPagePhoto& photo, const PagePose& pose, const std::string& path);

}  // namespace reader_test
