// A bend inside a symbol followed: a fold or a curl between two anchors
// moves the modules off the grid the anchors fit, by up to a module where
// the page turns. The data modules themselves show where they are: laid
// right, their centres fall on dark and light, laid half a module off, on
// the edges between. Each small tile of modules is moved to where its
// centres show the most contrast, starting from the tiles around it.
#pragma once

#include <vector>

#include "reader/picture/lum_picture.h"
#include "reader/sampling/grid_fit.h"

// The modules' values as ReadModuleValues reads them (with a border of
// border modules), each module moved by the offset its tile was found at.
std::vector<double> ReadFollowingBends(const LumPicture& p, const CellMappings& cells, int side, int border);
