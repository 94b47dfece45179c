/*
 * Keeps one borrowed pointer and copies spans of pixels out of its picture on request, so a
 * picture must outlive its lending or be withdrawn with LendPicture(nullptr) first.
 */
#include "host-common/lent_picture.h"

#include <cstddef>
#include <cstring>

namespace {

const LentPicture* lentPicture = nullptr;

}  // namespace

void LendPicture(const LentPicture* picture) { lentPicture = picture; }

std::int32_t CALLBACK FetchLentRow(std::int32_t y, std::int32_t first, std::int32_t last, std::uint8_t* row,
                                   std::int32_t /*reserved*/) {
  const LentPicture* picture = lentPicture;
  if (picture == nullptr || row == nullptr) return 0;
  if (y < 0 || y >= picture->height || first < 0 || last < first || last >= picture->width) return 0;
  // With height 10 and bottomRowFirst set, y = 0 reads stored row 9.
  const std::size_t stored = static_cast<std::size_t>(picture->bottomRowFirst ? picture->height - 1 - y : y);
  const std::size_t rowStart = stored * static_cast<std::size_t>(picture->width) * 3;
  const std::size_t count = static_cast<std::size_t>(last - first + 1) * 3;
  std::memcpy(row, picture->pixels.data() + rowStart + static_cast<std::size_t>(first) * 3, count);
  return 1;
}
