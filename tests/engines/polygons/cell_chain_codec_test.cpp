#include "engines/polygons/cell_chain_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <utility>

namespace kovu {
namespace {

TEST(CellChainCodec, WritesTheWorkedBytes) {
  const std::vector<ChainCell> chain{{10, 10}, {11, 10}, {12, 10}, {13, 10}, {13, 11}};
  const std::vector<uint8_t> bytes = EncodeCellChain(chain);
  EXPECT_EQ(bytes, (std::vector<uint8_t>{10, 10, 111, 3}));
  EXPECT_EQ(DecodeCellChain(bytes), chain);
  EXPECT_TRUE(EncodeCellChain({}).empty());
  EXPECT_TRUE(DecodeCellChain({}).empty());
}

TEST(CellChainCodec, WritesTheSameBytesForRunsOfEveryLengthAroundTheLongestCount) {
  // Indexes already built hold these bytes, so a straight line must go on being cut into runs the same way.
  const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> east_then_north{
      {254, {10, 10, 211, 254, 3}},
      {255, {10, 10, 211, 255, 3}},
      {256, {10, 10, 211, 255, 21}},
      {257, {10, 10, 211, 255, 11, 3}},
      {258, {10, 10, 211, 255, 111, 3}},
      {511, {10, 10, 211, 255, 211, 255, 21}},
      {600, {10, 10, 211, 255, 211, 255, 211, 90, 3}},
  };
  for (const auto& [cells_east, bytes] : east_then_north) {
    std::vector<ChainCell> chain;
    for (uint32_t column = 10; column <= 10 + cells_east; ++column) chain.push_back({column, 10});
    chain.push_back({10 + cells_east, 11});
    EXPECT_EQ(EncodeCellChain(chain), bytes) << cells_east << " cells east";
    EXPECT_EQ(DecodeCellChain(bytes), chain) << cells_east << " cells east";
  }
  std::vector<ChainCell> west_then_south{{1000, 1000}};
  for (int i = 0; i < 300; ++i) west_then_south.push_back({west_then_south.back().first - 1, 1000});
  for (int i = 0; i < 520; ++i) west_then_south.push_back({700, west_then_south.back().second - 1});
  EXPECT_EQ(EncodeCellChain(west_then_south),
            (std::vector<uint8_t>{232, 7, 232, 7, 235, 255, 235, 45, 247, 255, 247, 255, 247, 10}));
}

TEST(CellChainCodec, RoundTripsRandomChainsOfSingleCellSteps) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<ChainCell> chain{{static_cast<uint32_t>(1u << 30) + random() % 1000, (1u << 30) + random() % 1000}};
    const size_t length = random() % 700;
    while (chain.size() < length) {
      // Long straight runs, so that runs of more than 255 cells occur too.
      const int direction = static_cast<int>(random() % 8);
      const int repeat = random() % 4 == 0 ? static_cast<int>(random() % 400) : 1;
      for (int i = 0; i < repeat && chain.size() < length; ++i) {
        static constexpr int dc[] = {1, 1, 0, -1, -1, -1, 0, 1}, dr[] = {0, 1, 1, 1, 0, -1, -1, -1};
        ChainCell next{chain.back().first + dc[direction], chain.back().second + dr[direction]};
        chain.push_back(next);
      }
    }
    EXPECT_EQ(DecodeCellChain(EncodeCellChain(chain)), chain) << "round " << round;
  }
}

TEST(CellChainCodec, AJumpKeepsOnlyItsDirection) {
  const std::vector<ChainCell> jump{{5, 5}, {9, 2}};
  EXPECT_EQ(DecodeCellChain(EncodeCellChain(jump)), (std::vector<ChainCell>{{5, 5}, {6, 4}}));
}

TEST(CellChainCodec, RefusesBytesThatEndTooSoonOrWereNeverWritten) {
  const std::vector<std::vector<uint8_t>> broken{
      {10, 10, 211},  // a long run's lead byte without its count
      {10},           // no row
      {0x80},         // a column that never ends
      {10, 10, 9},    // no direction 9
      {10, 10, 50},   // no run code 50
      {10, 10, 251, 4},
      {0, 0, 6},                             // south-west of the first cell
      {0x65, 0, 128},                        // south-east of the first row, and north again
      {0xff, 0xff, 0xff, 0xff, 0x0f, 3, 1},  // east of the last column
  };
  for (const auto& bytes : broken) {
    EXPECT_THROW(DecodeCellChain(bytes), std::invalid_argument);
    EXPECT_THROW(DecodeCellChainBounds(bytes), std::invalid_argument);
  }
}

/// The bounds that the decoder's chain reaches, or none where it throws.
std::optional<ChainBounds> BoundsOfDecoded(std::span<const uint8_t> bytes) {
  std::vector<ChainCell> chain;
  try {
    chain = DecodeCellChain(bytes);
  } catch (const std::invalid_argument&) {
    return std::nullopt;
  }
  ChainBounds bounds{.min_column = UINT32_MAX, .max_column = 0, .min_row = UINT32_MAX, .max_row = 0};
  for (const auto& [column, row] : chain) {
    bounds.min_column = std::min(bounds.min_column, column);
    bounds.max_column = std::max(bounds.max_column, column);
    bounds.min_row = std::min(bounds.min_row, row);
    bounds.max_row = std::max(bounds.max_row, row);
  }
  return bounds;
}

TEST(CellChainCodec, FindsTheBoundsOfTheDecodedChainAndRefusesWhatItRefuses) {
  std::mt19937 random(11);
  const auto same = [](std::span<const uint8_t> bytes) {
    const std::optional<ChainBounds> decoded = BoundsOfDecoded(bytes);
    std::optional<ChainBounds> found;
    try {
      found = DecodeCellChainBounds(bytes);
    } catch (const std::invalid_argument&) {
      return !decoded;
    }
    return decoded && found && found->min_column == decoded->min_column && found->max_column == decoded->max_column &&
           found->min_row == decoded->min_row && found->max_row == decoded->max_row;
  };
  // Chains near the raster's edges, with long runs, and random bytes after a first cell, most of which step off the
  // raster or hold codes that no encoder writes.
  for (int round = 0; round < 2000; ++round) {
    const uint32_t near_edge = round % 3 == 0   ? random() % 300
                               : round % 3 == 1 ? UINT32_MAX - random() % 300
                                                : 1u << 30;
    std::vector<uint8_t> bytes;
    AppendVarUInt(near_edge, bytes);
    AppendVarUInt(round % 2 == 0 ? near_edge : 1u << 30, bytes);
    const size_t length = random() % 40;
    for (size_t i = 0; i < length; ++i) {
      static constexpr uint8_t kWritten[] = {1,  2,  3,   4,   5,   6,   7,   8,   11,  23,
                                             35, 47, 112, 124, 136, 148, 211, 223, 235, 247};
      bytes.push_back(random() % 4 == 0 ? static_cast<uint8_t>(random()) : kWritten[random() % std::size(kWritten)]);
      if (bytes.back() >= 201 && random() % 8 != 0) bytes.push_back(static_cast<uint8_t>(random()));
    }
    EXPECT_TRUE(same(bytes)) << "round " << round;
  }
  // Chains as the encoder writes them, with jumps of several cells, of which it keeps only the direction, and straight
  // stretches longer than one run holds; near the edges, many step off the raster once decoded.
  for (int round = 0; round < 1000; ++round) {
    const int64_t edge = round % 2 == 0 ? 0 : UINT32_MAX;
    int64_t column = round % 4 < 2 ? edge + (edge == 0 ? 1 : -1) * static_cast<int64_t>(random() % 50) : 1 << 30;
    int64_t row = round % 4 < 2 ? 1 << 30 : edge + (edge == 0 ? 1 : -1) * static_cast<int64_t>(random() % 50);
    std::vector<ChainCell> cells{{static_cast<uint32_t>(column), static_cast<uint32_t>(row)}};
    const size_t steps = random() % 60;
    for (size_t i = 0; i < steps; ++i) {
      const bool straight = random() % 3 == 0;
      const int64_t dc = straight ? (random() % 2 == 0 ? 1 : -1) : static_cast<int64_t>(random() % 7) - 3;
      const int64_t dr = straight ? 0 : static_cast<int64_t>(random() % 7) - 3;
      for (size_t repeat = straight ? random() % 600 : 1; repeat > 0; --repeat) {
        if (!std::in_range<uint32_t>(column + dc) || !std::in_range<uint32_t>(row + dr)) break;
        column += dc;
        row += dr;
        cells.emplace_back(static_cast<uint32_t>(column), static_cast<uint32_t>(row));
      }
    }
    EXPECT_TRUE(same(EncodeCellChain(cells))) << "round " << round;
  }
  EXPECT_FALSE(DecodeCellChainBounds({}));
}

}  // namespace
}  // namespace kovu
