/*
 * Feeds scans that stick out of a 4 by 2 grid and counts in a picture how often each cell is
 * delivered.
 */
#include "platform/geometry/simple_rasterizer.h"

#include <gtest/gtest.h>

namespace kovu {
namespace {

struct Picture : Simple_rasterizer::Scan_callback {
  void draw_scans(std::span<const Simple_rasterizer::Scan> scans) override {
    for (const auto& scan : scans) {
      for (int column = scan.first_column; column <= scan.last_column; ++column) ++rows.at(scan.row).at(column);
    }
  }

  std::vector<std::string> rows{"0000", "0000"};
};

TEST(SimpleRasterizer, DeliversWhatIsOnTheGridOnce) {
  Picture picture;
  Simple_rasterizer rasterizer;
  rasterizer.setup(4, 2, &picture);
  // Columns -3 to 1 are cut to 0 and 1. A second delivery by the later flush would turn these
  // cells into 2.
  rasterizer.add_scan(-3, 1, 0);
  rasterizer.flush();
  rasterizer.add_scan(3, 9, 1);
  rasterizer.add_scan(0, 3, 2);
  rasterizer.flush();
  EXPECT_EQ(picture.rows, (std::vector<std::string>{"1100", "0001"}));
}

}  // namespace
}  // namespace kovu
