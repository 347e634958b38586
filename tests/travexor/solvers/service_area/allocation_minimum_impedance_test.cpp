// The cheapest pieces of traversed edges: checked against the lower envelope of the costs, sampled along the edge.

#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "travexor/solvers/service_area/allocation/minimum_impedance.h"

namespace kovu::allocation {
namespace {

/// A piece on an edge from (0, 0) to (100, 0), its end points where the positions put them.
TraversalEdgeRecord Piece(int32_t facility, double from, double to, double from_cost, double to_cost) {
  TraversalEdgeRecord piece;
  piece.source_id = 1;
  piece.source_oid = 7;
  piece.facility_id = facility;
  // `from` is where travel along this piece starts, so a piece entered at the far end has `from`
  // above `to`, as in Piece(0, 1, 0, 2, 12).
  piece.from_position = from;
  piece.to_position = to;
  piece.from_cost = from_cost;
  piece.to_cost = to_cost;
  piece.from_x = 100 * from;
  piece.to_x = 100 * to;
  piece.from_y = piece.to_y = 0;
  return piece;
}

// Accepts a piece running either way along the edge. Both ends count, so two pieces that meet at a
// position both cover it.
bool Covers(const TraversalEdgeRecord& piece, double position) {
  return std::min(piece.from_position, piece.to_position) <= position &&
         position <= std::max(piece.from_position, piece.to_position);
}

/// The least cost at the position among the pieces, or -1 where none covers it.
double LeastCost(const std::vector<TraversalEdgeRecord>& pieces, double position) {
  double least = std::numeric_limits<double>::max();
  for (const auto& piece : pieces) {
    // Costs in these tests are never negative, so the -1 for an uncovered position can't match a
    // real cost: comparing two sets of pieces also catches ground lost or gained.
    if (!piece.removed && Covers(piece, position)) least = std::min(least, CostAtPosition(piece, position));
  }
  return least == std::numeric_limits<double>::max() ? -1 : least;
}

TEST(AllocationMinimumImpedance, PiecesFromBothEndsMeetAtEqualCost) {
  // From the start the cost at p is 10p, from the far end 2 + 10(1 - p). They are equal at p = 0.6
  // with cost 6, where both pieces must now end, each keeping its own start.
  std::vector pieces{Piece(0, 0, 1, 0, 10), Piece(0, 1, 0, 2, 12)};
  const auto resolved = ResolveMinimumImpedancePieces(pieces, TravelDirection::kFromFacility);
  ASSERT_EQ(resolved.size(), 2u);
  for (const auto& piece : resolved) {
    EXPECT_DOUBLE_EQ(piece.to_position, 0.6);
    EXPECT_DOUBLE_EQ(piece.to_cost, 6);
    EXPECT_DOUBLE_EQ(piece.to_x, 60);
  }
}

TEST(AllocationMinimumImpedance, OvershootingPiecesLeaveTheirEnds) {
  // The costs 10(p - 0.2) and 10(0.8 - p) cross at 0.5, but each piece runs on past the other's
  // start. The first is cheapest on 0.2 to 0.5 and again, being alone, on 0.8 to 0.9; the second
  // on 0.5 to 0.8 and alone on 0.1 to 0.2. That makes four pieces from two.
  std::vector pieces{Piece(0, 0.2, 0.9, 0, 7), Piece(1, 0.8, 0.1, 0, 7)};
  const auto resolved = ResolveMinimumImpedancePieces(pieces, TravelDirection::kFromFacility);
  ASSERT_EQ(resolved.size(), 4u);
  for (double position = 0.1; position <= 0.9; position += 0.01) {
    EXPECT_NEAR(LeastCost(resolved, position), LeastCost(pieces, position), 1e-9) << position;
  }
}

TEST(AllocationMinimumImpedance, IdenticalPiecesAndEqualCostsKeepOne) {
  std::vector same{Piece(3, 0, 1, 0, 10), Piece(3, 0, 1, 0, 10)};
  EXPECT_EQ(ResolveMinimumImpedancePieces(same, TravelDirection::kFromFacility).size(), 1u);
  // Both cost 10p wherever they overlap, so the shorter piece is nowhere cheaper and adds no
  // reach.
  std::vector inside{Piece(3, 0, 1, 0, 10), Piece(4, 0.2, 0.5, 2, 5)};
  const auto kept = ResolveMinimumImpedancePieces(inside, TravelDirection::kFromFacility);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].facility_id, 3);
  // Again both cost 10p. The shared stretch from 0.2 to 0.5 goes to facility 2, which leaves
  // facility 5 only the part before 0.2.
  std::vector tie{Piece(5, 0, 0.5, 0, 5), Piece(2, 0.2, 0.8, 2, 8)};
  const auto tied = ResolveMinimumImpedancePieces(tie, TravelDirection::kFromFacility);
  ASSERT_EQ(tied.size(), 2u);
  for (const auto& piece : tied) {
    if (piece.facility_id == 5) {
      EXPECT_DOUBLE_EQ(std::max(piece.from_position, piece.to_position), 0.2);
    }
  }
}

/// Facilities reach the edge from either end, some only part of the way; the edge costs 10 to cross.
std::vector<TraversalEdgeRecord> RandomPieces(std::mt19937& random) {
  // Starts range up to twice the crossing cost, so some pieces lose everywhere: a full piece
  // starting at 0 costs at most 10, less than anything that starts above 10.
  std::uniform_real_distribution<double> cost(0, 20);
  std::uniform_real_distribution<double> reach(0.05, 1);
  std::vector<TraversalEdgeRecord> pieces;
  const int count = 2 + static_cast<int>(random() % 5);
  for (int k = 0; k < count; ++k) {
    const double start = cost(random);
    const double length = random() % 2 ? 1.0 : reach(random);
    const int32_t facility = static_cast<int32_t>(random() % 3);
    pieces.push_back(random() % 2 ? Piece(facility, 0, length, start, start + 10 * length)
                                  : Piece(facility, 1, 1 - length, start, start + 10 * length));
  }
  return pieces;
}

TEST(AllocationMinimumImpedance, EveryPositionKeepsItsLeastCostOnRandomEdges) {
  std::mt19937 random(11);
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<TraversalEdgeRecord> pieces = RandomPieces(random);
    // The expected costs come from a copy made before the call, so they don't depend on what it
    // does to its argument.
    const std::vector<TraversalEdgeRecord> original = pieces;
    const auto resolved = ResolveMinimumImpedancePieces(pieces, TravelDirection::kFromFacility);
    for (double position = 0.0005; position < 1; position += 0.001) {
      const double expected = LeastCost(original, position);
      ASSERT_NEAR(LeastCost(resolved, position), expected, 1e-7) << "trial " << trial << " at " << position;
      int covering = 0;
      for (const auto& piece : resolved) {
        // Neighbours share the point where they meet and both cover it, so samples close to a
        // piece's end are not counted. Elsewhere a second covering piece is an overlap, which the
        // least cost alone would not reveal.
        if (Covers(piece, position) && std::fabs(piece.from_position - position) > 1e-4 &&
            std::fabs(piece.to_position - position) > 1e-4) {
          ++covering;
        }
      }
      ASSERT_LE(covering, 1) << "trial " << trial << " at " << position;
    }
  }
}

TEST(AllocationMinimumImpedance, TowardTheFacilityMirrorsAwayFromIt) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 100; ++trial) {
    std::vector<TraversalEdgeRecord> pieces = RandomPieces(random);
    std::vector<TraversalEdgeRecord> swapped = pieces;
    for (auto& piece : swapped) {
      // Only the places change ends; the costs stay, so the lower cost now goes with
      // `to_position`. The y values are both 0 and need no swap.
      std::swap(piece.from_position, piece.to_position);
      std::swap(piece.from_x, piece.to_x);
    }
    auto toward = ResolveMinimumImpedancePieces(swapped, TravelDirection::kToFacility);
    auto away = ResolveMinimumImpedancePieces(pieces, TravelDirection::kFromFacility);
    ASSERT_EQ(toward.size(), away.size());
    for (auto& piece : toward) {
      // Swapped back before measuring, so that `from_cost` again belongs to `from_position` and
      // both results are read the same way.
      std::swap(piece.from_position, piece.to_position);
      std::swap(piece.from_x, piece.to_x);
    }
    for (double position = 0.0005; position < 1; position += 0.01) {
      ASSERT_NEAR(LeastCost(toward, position), LeastCost(away, position), 1e-9);
    }
  }
}

}  // namespace
}  // namespace kovu::allocation
