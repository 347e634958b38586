#pragma once

#include <string>
#include <vector>

#include "platform/store/domain.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/solvers.h"

namespace kovu {

/// The domain of a field that holds a set of flags. Its codes are added as the bits 1, 2, 4 ...; every combination of
/// them is then a coded value, which is named by the names of its bits and whose index is the value itself.
class BitMaskCodedValueDomain final
    : public ZFClone<Unknown, IDomain, ICodedValueDomain, IXMLSerialize, IXMLVersionSupport, IDocumentVersionSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_BitMaskCodedValueDomain, L"BitMaskCodedValueDomain", ErrorSource::kNone};

  const DomainInfo& Info() const override { return info_; }
  /// The field type is always integer.
  void SetInfo(DomainInfo info) override;
  DomainType Type() const override { return DomainType::kCodedValue; }
  bool MemberOf(const Variant& value) const override;

  /// With all 31 bits there is one combination more than this can tell.
  int32_t CodeCount() const override;
  Variant CodeValue(int32_t index) const override { return Checked(index); }
  std::wstring CodeName(int32_t index) const override;
  /// Throws E_INVALIDARG unless the value is the next bit and the name is new.
  void AddCode(const Variant& value, std::wstring_view name) override;
  /// Throws E_INVALIDARG unless the value is the last bit.
  void DeleteCode(const Variant& value) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 3; }

  /// The XML form is that of a plain coded-value domain with the single bits as its codes.
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_93); }

 private:
  int64_t NextBit() const { return int64_t{1} << bit_names_.size(); }
  int32_t Checked(int32_t mask) const;
  std::vector<std::wstring> BitNamesFor(DocumentVersion version) const;

  DomainInfo info_;
  std::vector<std::wstring> bit_names_;
};

}  // namespace kovu
