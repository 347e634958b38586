#pragma once

// The chain file: the feature chains of a dissolve, one after the other, little-endian and without a header. A chain is
// its feature count (32 bits) and, for each feature, its OID times 2 plus 1 when the chain runs along it, and the
// junctions at the feature's start and at its end (32 bits each).

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

namespace kovu {

/// One feature of a chain.
struct ChainFeature {
  int32_t oid = 0;
  /// Whether the chain runs through the feature in its digitized direction.
  bool forward = true;
  /// Junction IDs of the connectivity network at the feature's start (position 0) and end (position 1), whatever
  /// `forward` says.
  int32_t from_junction = 0;
  int32_t to_junction = 0;

  bool operator==(const ChainFeature&) const = default;
};

using FeatureChain = std::vector<ChainFeature>;

/// Throws E_FAIL when the stream fails.
void WriteChain(std::ostream& stream, const FeatureChain& chain);

/// Reads the chains back in order.
class ChainFileReader {
 public:
  explicit ChainFileReader(std::istream& stream) : stream_(stream) {}

  /// The next chain, empty at the end of the file. Throws E_FAIL for a file that ends inside a chain.
  const FeatureChain& ReadNext();

 private:
  std::istream& stream_;
  FeatureChain chain_;
};

}  // namespace kovu
