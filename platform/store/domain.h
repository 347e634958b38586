#pragma once

#include <string>
#include <vector>

#include "platform/framework/clone.h"
#include "platform/framework/xml_serialize.h"
#include "platform/store/field_type.h"

namespace kovu {

enum class DomainType : int32_t { kRange = 1, kCodedValue = 2 };

/// What every domain says of itself.
struct DomainInfo {
  std::wstring name;
  FieldType field_type = FieldType::kInteger;
  std::wstring description;
  std::wstring owner;
  int32_t id = -1;
  /// What becomes of a value when features are merged or split; 3 is "the default value". They are only kept.
  int32_t merge_policy = 3;
  int32_t split_policy = 3;
};

/// The values that a field is meant to hold. A domain that is stored with a table also has IPersistStream.
struct IDomain : virtual IUnknown {
  static constexpr Iid<IDomain> kIid{"{DF18FE0A-84BA-11D2-AB61-000000000000}"};

  virtual const DomainInfo& Info() const = 0;
  virtual void SetInfo(DomainInfo info) = 0;
  virtual DomainType Type() const = 0;
  virtual bool MemberOf(const Variant& value) const = 0;

  const std::wstring& Name() const { return Info().name; }
};

/// A list of values with a name for each.
struct ICodedValueDomain : virtual IDomain {
  static constexpr Iid<ICodedValueDomain> kIid{"{FCB6BF33-475D-11D2-9932-0000F80372B4}"};

  virtual int32_t CodeCount() const = 0;
  /// An index out of range throws E_INVALIDARG.
  virtual Variant CodeValue(int32_t index) const = 0;
  virtual std::wstring CodeName(int32_t index) const = 0;
  virtual void AddCode(const Variant& value, std::wstring_view name) = 0;
  virtual void DeleteCode(const Variant& value) = 0;
};

class CodedValueDomain final : public ZFClone<Object, IDomain, ICodedValueDomain, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{F84C6C1B-47FF-11D2-9933-0000F80372B4}"), L"CodedValueDomain"};

  explicit CodedValueDomain(DomainInfo info = {});
  ~CodedValueDomain() override;

  const DomainInfo& Info() const override { return info_; }
  void SetInfo(DomainInfo info) override;
  DomainType Type() const override { return DomainType::kCodedValue; }
  bool MemberOf(const Variant& value) const override;

  int32_t CodeCount() const override { return static_cast<int32_t>(codes_.size()); }
  Variant CodeValue(int32_t index) const override;
  std::wstring CodeName(int32_t index) const override;
  /// A value that is there already takes the new name.
  void AddCode(const Variant& value, std::wstring_view name) override;
  void DeleteCode(const Variant& value) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  struct Code {
    Variant value;
    std::wstring name;
  };

  const Code& At(int32_t index) const;

  DomainInfo info_;
  std::vector<Code> codes_;
};

/// The numbers or dates between two bounds, both included.
class RangeDomain final : public ZFClone<Object, IDomain, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{5B1E7C40-93D2-4E68-A1F4-0C7D2B9E6A01}"), L"RangeDomain"};

  explicit RangeDomain(DomainInfo info = {}, Variant min = {}, Variant max = {});
  ~RangeDomain() override;

  const DomainInfo& Info() const override { return info_; }
  void SetInfo(DomainInfo info) override;
  DomainType Type() const override { return DomainType::kRange; }
  bool MemberOf(const Variant& value) const override;

  const Variant& MinValue() const { return min_; }
  const Variant& MaxValue() const { return max_; }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  DomainInfo info_;
  Variant min_;
  Variant max_;
};

}  // namespace kovu
