// The timing patterns as anchors: every module of the row and the column
// that alternate between the finders is found where it truly is, by
// following each line from the top left finder module by module, so that a
// fold or a curl anywhere along it is followed however far it carries the
// line. What the lines show sets the alignment patterns on them, and then
// moves every module between the anchors as the lines moved: a bend across
// the columns shows in the top line and carries down each column (leaning
// as the modules' contrast shows best, for a fold that meets each row at
// another column), one across the rows shows in the left line and carries
// along each row; the strips beside the lines, between the finders, turn
// off them where a fold runs inside them, as their modules show.
#pragma once

#include <vector>

#include "reader/picture/lum_picture.h"
#include "reader/picture/picture_warp.h"
#include "reader/sampling/anchor_grid.h"
#include "reader/sampling/grid_fit.h"

// How far each module centre of a timing line lies off where cells put it,
// in modules (x across the columns, y down the rows), for modules 0 to
// side - 1 along it; zero at the finders. Returns 0 when the line could not be
// followed: then offsets are all zero.
int FollowTimingLine(const LumPicture& p, const CellMappings& cells, int side, bool top, std::vector<PlanePoint>& offsets);

// The alignment patterns on the timing lines placed where the lines show
// them, marked found. Returns how many of the two lines could be followed.
int PlaceTimingAnchors(const LumPicture& p, const Homography& global, int side, AnchorGrid& grid);

// The modules' values as ReadModuleValues reads them (with a border of
// border modules), each moved by what the top line shows at its column and
// the left line at its row.
std::vector<double> ReadThroughTimingLines(const LumPicture& p, const CellMappings& cells, int side, int border);
