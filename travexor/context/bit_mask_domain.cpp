/*
 * Implements a coded-value domain whose codes are sums of named bits. Just the bit names are
 * stored: the position in the list gives the bit, and NextBit, one past the highest valid mask,
 * serves for range checks, counting, adding and deleting. Bits can therefore be added and removed
 * at the end alone. Load and Deserialize rebuild the list through AddCode, so stored names pass
 * the same checks as new ones.
 */
#include "travexor/context/bit_mask_domain.h"

#include <algorithm>
#include <limits>

#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "travexor/base/value_text.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 0;
// Bits 0 to 30 fill the positive range of int32_t; one more would reach the sign bit.
constexpr size_t kMaxBits = 31;
constexpr size_t kMaxBitsInOldDocuments = 16;
constexpr DocumentVersion kFirstDocumentWithAllBits = 7;

}  // namespace

void BitMaskCodedValueDomain::SetInfo(DomainInfo info) {
  info_ = std::move(info);
  info_.field_type = FieldType::kInteger;
  SetModified();
}

bool BitMaskCodedValueDomain::MemberOf(const Variant& value) const {
  // A value that is no 32-bit integer becomes -1 and fails the range test. With three names
  // NextBit is 8, so 0 to 7 are members; 0 means no flag is set.
  const int32_t mask = value.TryInt32().value_or(-1);
  return mask >= 0 && mask < NextBit();
}

int32_t BitMaskCodedValueDomain::CodeCount() const {
  // With 31 names the count would be 2147483648, one more than int32_t holds, so it is capped at
  // 2147483647.
  return static_cast<int32_t>(std::min<int64_t>(NextBit(), std::numeric_limits<int32_t>::max()));
}

int32_t BitMaskCodedValueDomain::Checked(int32_t mask) const {
  if (!MemberOf(mask)) throw HrException(E_INVALIDARG);
  return mask;
}

std::wstring BitMaskCodedValueDomain::CodeName(int32_t index) const {
  const int32_t mask = Checked(index);
  std::vector<std::wstring_view> names;
  // Mask 5 is binary 101 and so collects the names at positions 0 and 2.
  for (size_t bit = 0; bit < bit_names_.size(); ++bit) {
    if (mask >> bit & 1) names.push_back(bit_names_[bit]);
  }
  return Join(names, kSpacedListSeparator);
}

void BitMaskCodedValueDomain::AddCode(const Variant& value, std::wstring_view name) {
  const bool is_taken = std::ranges::any_of(bit_names_, [&](const auto& other) { return EqualsNoCase(other, name); });
  // With two names the next value must be 4. Names that differ just in case count as taken.
  if (bit_names_.size() == kMaxBits || name.empty() || value.ToInt32() != NextBit() || is_taken) {
    throw HrException(E_INVALIDARG);
  }
  bit_names_.emplace_back(name);
  SetModified();
}

void BitMaskCodedValueDomain::DeleteCode(const Variant& value) {
  // With three names NextBit is 8 and the last bit 4. The empty test comes first because 1 / 2
  // gives 0, which would let the value 0 reach pop_back on an empty list.
  if (bit_names_.empty() || value.ToInt32() != NextBit() / 2) throw HrException(E_INVALIDARG);
  bit_names_.pop_back();
  SetModified();
}

std::vector<std::wstring> BitMaskCodedValueDomain::BitNamesFor(DocumentVersion version) const {
  std::vector<std::wstring> names = bit_names_;
  // Documents before version 7 get the first 16 names; later bits are dropped without an error.
  if (version < kFirstDocumentWithAllBits) names.resize(std::min(names.size(), kMaxBitsInOldDocuments));
  return names;
}

void BitMaskCodedValueDomain::Save(ObjectStream& stream) const {
  if (stream.WriteVersion(kVersion, {-1, -1, -1, 0}) == kNotSaved) return;
  stream.Write(info_.id, info_.merge_policy, info_.split_policy, info_.name, info_.description, info_.owner,
               BitNamesFor(stream.Version()));
}

void BitMaskCodedValueDomain::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(info_.id, info_.merge_policy, info_.split_policy, info_.name, info_.description, info_.owner);
  bit_names_.clear();
  for (const std::wstring& name : stream.Read<std::vector<std::wstring>>()) AddCode(NextBit(), name);
}

void BitMaskCodedValueDomain::Serialize(XMLSerializeData& data) const {
  const auto bits = Make<CodedValueDomain>(info_);
  // The plain domain's count grows with each code, so the values come out as 1, 2, 4 and so on.
  for (const std::wstring& name : BitNamesFor(data.Version())) bits->AddCode(1 << bits->CodeCount(), name);
  bits->Serialize(data);
  // Set after the plain domain has written itself, so that the type names this class.
  data.SetType(kClass.name);
}

void BitMaskCodedValueDomain::Deserialize(const XMLSerializeData& data) {
  const auto bits = Make<CodedValueDomain>();
  bits->Deserialize(data);
  if (bits->Info().field_type != FieldType::kInteger) throw HrException(E_INVALIDARG);
  SetInfo(bits->Info());
  bit_names_.clear();
  // Codes must arrive in the order 1, 2, 4; a gap or another order makes AddCode throw.
  for (int32_t bit = 0; bit < bits->CodeCount(); ++bit) AddCode(bits->CodeValue(bit), bits->CodeName(bit));
}

}  // namespace kovu
