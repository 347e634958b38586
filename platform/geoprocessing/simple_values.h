#pragma once

#include "platform/framework/units.h"
#include "platform/geoprocessing/value.h"

// The values that are one thing: a text, a number, a date, a distance.
namespace kovu::gp {

/// A text, a whole or a real number, a truth value or a date.
class ScalarValue final : public GPValue<Object> {
 public:
  static constexpr ClassInfo kClass{Guid("{6A348533-B667-4A05-ABB0-0024110D17F0}"), L"GPScalar"};

  /// VT_BSTR, VT_I4, VT_R8, VT_BOOL or VT_DATE.
  explicit ScalarValue(VarType type = VT_BSTR) : type_(type) {}

  VarType Type() const { return type_; }
  /// Empty, or of the value's type.
  const Variant& Get() const { return value_; }
  /// Converts to the value's type, or throws. Null and the empty text make it empty.
  void Set(const Variant& value);

  void Empty() override { Set({}); }
  std::wstring GetAsText() const override;
  GPMessage SetAsText(std::wstring_view text) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  VarType type_;
  Variant value_;
};

/// A secret. Its text form is a row of stars, and its stream and XML forms hold nothing of it.
class PasswordValue final : public GPValue<Object> {
 public:
  static constexpr ClassInfo kClass{Guid("{B76CD4DB-843B-4723-B174-A0833095F866}"), L"GPPassword"};

  const std::wstring& Secret() const { return secret_; }

  bool IsEmpty() const override { return secret_.empty(); }
  void Empty() override { secret_.clear(); }
  std::wstring GetAsText() const override { return IsEmpty() ? L"" : L"*****"; }
  GPMessage SetAsText(std::wstring_view text) override;
  Ref<IClone> Clone() const override { return Make<PasswordValue>(*this); }

 private:
  std::wstring secret_;
};

struct LinearUnit {
  double distance = 0;
  Units units = Units::kUnknown;

  bool operator==(const LinearUnit&) const = default;
};

/// A distance with its units: "500 Meters". A number alone has unknown units.
class LinearUnitValue final : public GPValue<Object> {
 public:
  static constexpr ClassInfo kClass{Guid("{842DE5C7-80FB-4C41-8621-69DEAD3CC024}"), L"GPLinearUnit"};

  LinearUnitValue() = default;
  explicit LinearUnitValue(LinearUnit value) { Set(value); }

  const LinearUnit& Get() const { return value_; }
  void Set(LinearUnit value);

  void Empty() override;
  std::wstring GetAsText() const override;
  GPMessage SetAsText(std::wstring_view text) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  LinearUnit value_;
};

}  // namespace kovu::gp
