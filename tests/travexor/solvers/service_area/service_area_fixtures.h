#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engines/polygons/cell_chain_codec.h"
#include "platform/framework/arrays.h"
#include "tests/support/solving/analysis.h"
#include "tests/support/streets/streets.h"
#include "travexor/solvers/service_area/service_area_solver.h"

// What the tests of service areas share: a grid of streets, and an analysis on a chosen search path.

namespace kovu::test {

/// Five by five junctions, 100 m apart, as a drawing to build on.
inline Streets GridStreets() {
  return Streets(R"(
      A---B---C---D---E
      |   |   |   |   |
      F---G---H---I---J
      |   |   |   |   |
      K---L---M---N---O
      |   |   |   |   |
      P---Q---R---S---T
      |   |   |   |   |
      U---V---W---X---Y)");
}

/// A stored cell chain with another first cell, as damage to its first bytes can leave it: the same steps, from where
/// they run against the grid's origin, some 2^30 cells from the street.
inline std::vector<uint8_t> MovedToTheOrigin(const std::vector<uint8_t>& bytes) {
  std::vector<ChainCell> chain = DecodeCellChain(bytes);
  ChainCell low = chain.front();
  for (const ChainCell& cell : chain) low = {std::min(low.first, cell.first), std::min(low.second, cell.second)};
  for (ChainCell& cell : chain) cell = {cell.first - low.first, cell.second - low.second};
  return EncodeCellChain(chain);
}

/// The first half of a stored cell chain, as a BLOB cut short leaves it.
inline std::vector<uint8_t> CutToItsFirstHalf(const std::vector<uint8_t>& bytes) {
  const std::vector<ChainCell> chain = DecodeCellChain(bytes);
  return EncodeCellChain(std::span(chain).first((chain.size() + 1) / 2));
}

/// The grid, built.
inline const TestNetwork& Grid() {
  static const TestNetwork town = GridStreets().Build();
  return town;
}

/// A service area with default breaks, solved on `path`; `operator->` reaches its solver's settings.
class ServiceAreaAnalysis : public Analysis {
 public:
  ServiceAreaAnalysis(const TestNetwork& town, std::vector<double> breaks, SolvePath path)
      : Analysis(town.network(), Make<RZServiceAreaSolver>()) {
    UsePath(path);
    Check((*this)->put_DefaultBreaks(Make<DoubleArray>(std::move(breaks)).get()));
  }

  RZServiceAreaSolver* operator->() const { return settings<RZServiceAreaSolver>(); }
};

}  // namespace kovu::test
