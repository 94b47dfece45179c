// The picture a host lends the filter, served through fetchRow top row first
// whichever way the host keeps its rows.
#include "host-common/lent_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

class LentPictureTest : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { LendPicture(nullptr); }

  // A 3 by 2 picture whose bytes count up from the top row's first, kept top
  // row first or bottom row first.
  static LentPicture Counting(bool bottomRowFirst) {
    LentPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.bottomRowFirst = bottomRowFirst;
    for (int stored = 0; stored < 2; ++stored) {
      const int y = bottomRowFirst ? 1 - stored : stored;
      for (int i = 0; i < 9; ++i) picture.pixels.push_back(static_cast<std::uint8_t>(y * 9 + i));
    }
    return picture;
  }
};

TEST_P(LentPictureTest, FetchRowServesLentRowsAndRefusesRangesOutsideThePicture) {
  const LentPicture picture = Counting(GetParam());

  std::array<std::uint8_t, 9> row{};
  EXPECT_EQ(FetchLentRow(0, 0, 2, row.data(), 0), 0) << "nothing lent yet";
  LendPicture(&picture);

  ASSERT_EQ(FetchLentRow(1, 0, 2, row.data(), 0), 1);
  EXPECT_EQ(row, (std::array<std::uint8_t, 9>{9, 10, 11, 12, 13, 14, 15, 16, 17}));
  row.fill(0xEE);
  ASSERT_EQ(FetchLentRow(0, 1, 1, row.data(), 0), 1);
  EXPECT_EQ(row[0], 3);
  EXPECT_EQ(row[3], 0xEE);

  struct Range {
    std::int32_t y, first, last;
  };
  const std::array<Range, 6> outside = {{{-1, 0, 2}, {2, 0, 2}, {0, -1, 2}, {0, 0, 3}, {0, 2, 1}, {0x7FFFFFFF, 0, 0}}};
  for (const Range& r : outside) {
    row.fill(0xEE);
    EXPECT_EQ(FetchLentRow(r.y, r.first, r.last, row.data(), 0), 0) << r.y << " " << r.first << " " << r.last;
    EXPECT_EQ(row[0], 0xEE);
  }
  EXPECT_EQ(FetchLentRow(0, 0, 2, nullptr, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(RowOrders, LentPictureTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "BottomRowFirst" : "TopRowFirst";
                         });

}  // namespace
