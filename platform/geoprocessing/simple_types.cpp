// The types of the values that name no data.

#include "platform/geoprocessing/data_type.h"
#include "platform/geoprocessing/parameter.h"

namespace kovu::gp {
namespace {

class ScalarType final : public Object, public DataType {
 public:
  ScalarType(std::wstring_view name, std::wstring_view display_name, VarType type)
      : DataType(name, display_name), type_(type) {}

  Ref<Value> NewValue() const override { return Make<ScalarValue>(type_); }

  GPMessage ValidateValue(const Value& value, const Parameter& parameter, Environment&) const override {
    const Ref<ScalarValue> scalar = As<ScalarValue>(&value);
    if (!scalar || scalar->Type() != type_) return WrongType(value);
    return type_ == VT_BOOL ? GPMessage() : parameter.domain.Check(value.GetAsText());
  }

 private:
  VarType type_;
};

template <class ValueClass>
class PlainType final : public Object, public DataType {
 public:
  explicit PlainType(std::wstring_view display_name) : DataType(ValueClass::kClass.name, display_name) {}

  Ref<Value> NewValue() const override { return Make<ValueClass>(); }
};

}  // namespace

Ref<DataType> StringType() { return Make<ScalarType>(L"GPString", L"String", VT_BSTR); }
Ref<DataType> LongType() { return Make<ScalarType>(L"GPLong", L"Long", VT_I4); }
Ref<DataType> DoubleType() { return Make<ScalarType>(L"GPDouble", L"Double", VT_R8); }
Ref<DataType> BooleanType() { return Make<ScalarType>(L"GPBoolean", L"Boolean", VT_BOOL); }
Ref<DataType> DateType() { return Make<ScalarType>(L"GPDate", L"Date", VT_DATE); }
Ref<DataType> QueryType() { return Make<ScalarType>(L"GPSQLExpression", L"Query", VT_BSTR); }
Ref<DataType> FieldNameType() { return Make<ScalarType>(L"Field", L"Field", VT_BSTR); }
Ref<DataType> PasswordType() { return Make<PlainType<PasswordValue>>(L"Password"); }
Ref<DataType> LinearUnitType() { return Make<PlainType<LinearUnitValue>>(L"Linear Unit"); }

}  // namespace kovu::gp
