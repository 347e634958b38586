/*
 * Turns feature chains into 32-bit words and back, so that a dissolve can store them and take them
 * up one at a time. Writer and reader must agree on the order of the words, as nothing in the
 * stream marks them.
 */
#include "travexor/netdata/dissolve/chain_file.h"

#include <bit>

#include "platform/com/error.h"

namespace kovu {
namespace {

static_assert(std::endian::native == std::endian::little, "the chain file is little-endian");

void Put(std::ostream& stream, uint32_t value) { stream.write(reinterpret_cast<const char*>(&value), sizeof value); }

bool Get(std::istream& stream, uint32_t& value) {
  return static_cast<bool>(stream.read(reinterpret_cast<char*>(&value), sizeof value));
}

}  // namespace

void WriteChain(std::ostream& stream, const FeatureChain& chain) {
  Put(stream, static_cast<uint32_t>(chain.size()));
  for (const ChainFeature& feature : chain) {
    // The unsigned type leaves room for the direction bit beside a 31-bit OID: OID 21 run forward
    // is stored as 43, read back as 43 >> 1 = 21 with the low bit set.
    Put(stream, static_cast<uint32_t>(feature.oid) * 2 + (feature.forward ? 1 : 0));
    Put(stream, static_cast<uint32_t>(feature.from_junction));
    Put(stream, static_cast<uint32_t>(feature.to_junction));
  }
  if (stream.bad() || stream.fail()) throw HrException(E_FAIL, L"The chain file could not be written.");
}

// The result refers to the reader's own buffer, which the next call overwrites.
const FeatureChain& ChainFileReader::ReadNext() {
  chain_.clear();
  uint32_t count = 0;
  if (!Get(stream_, count)) return chain_;
  chain_.resize(count);
  for (ChainFeature& feature : chain_) {
    uint32_t code = 0;
    uint32_t from = 0;
    uint32_t to = 0;
    if (!Get(stream_, code) || !Get(stream_, from) || !Get(stream_, to)) {
      throw HrException(E_FAIL, L"The chain file ends inside a chain.");
    }
    feature = {static_cast<int32_t>(code >> 1), (code & 1) != 0, static_cast<int32_t>(from), static_cast<int32_t>(to)};
  }
  return chain_;
}

}  // namespace kovu
