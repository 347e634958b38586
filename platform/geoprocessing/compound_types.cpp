// The types that are made of other types.

#include "platform/geoprocessing/data_type.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/list_values.h"
#include "platform/geoprocessing/parameter.h"

namespace kovu::gp {
namespace {

/// What is wrong with the text of one item or cell.
GPMessage ValidateItem(const DataType& type, std::wstring_view text, const Parameter& parameter,
                       Environment& environment) {
  GPMessage problem;
  const Ref<Value> item = type.CreateValue(text, environment, problem);
  // An empty item is not checked further, because ValidateValue expects a value that is not empty.
  return IsError(problem) || item->IsEmpty() ? problem : type.ValidateValue(*item, parameter, environment);
}

// A list whose items are kept as texts; each is turned into a value of the member type only to be
// checked. The inherited Accepts compares names, so the member type plays no part in it.
class ListType final : public Object, public DataType {
 public:
  // The base is initialised before `member_`, so the display name is read before `member` is moved
  // from.
  explicit ListType(Ref<DataType> member)
      : DataType(L"GPMultiValue", L"List of " + member->DisplayName()), member_(std::move(member)) {}

  Ref<Value> NewValue() const override { return Make<MultiValue>(); }

  GPMessage ValidateValue(const Value& value, const Parameter& parameter, Environment& environment) const override {
    const Ref<MultiValue> list = As<MultiValue>(&value);
    if (!list) return WrongType(value);
    for (const std::wstring& item : list->items) {
      GPMessage message = ValidateItem(*member_, item, parameter, environment);
      // "5 10" is one item that reads as no number: say how a list is written.
      if (message.code == msg::kWrongDataType && item.find_first_of(L" \t,") != std::wstring::npos) {
        return Error(msg::kWrongDataType, item, DisplayName() + L", with a semicolon between items");
      }
      // Of several items, say which is not one of the keywords. The words that an item's own type reads, as the
      // units of a distance, keep its message.
      if (message.code == msg::kNotInDomain) {
        // If the parameter's own domain has no objection to the item, the message of the member
        // type is returned below.
        if (GPMessage named = parameter.domain.CheckItem(item); IsError(named)) return named;
      }
      if (IsError(message)) return message;
    }
    return {};
  }

 private:
  Ref<DataType> member_;
};

// A table whose cells are checked by the type of their column. As in ListType, the base reads
// `columns` before they are moved.
class RowsType final : public Object, public DataType {
 public:
  explicit RowsType(std::vector<Column> columns)
      : DataType(L"GPValueTable",
                 Format(L"Rows of ({})", Join(columns | std::views::transform(&Column::display_name), L", "))),
        columns_(std::move(columns)) {}

  Ref<Value> NewValue() const override { return Make<ValueTable>(static_cast<int32_t>(columns_.size())); }

  GPMessage ValidateValue(const Value& value, const Parameter& parameter, Environment& environment) const override {
    const Ref<ValueTable> table = As<ValueTable>(&value);
    if (!table) return WrongType(value);
    // Goes column by column, so an error in row 5 of the first column is reported before one in
    // row 1 of the second.
    for (size_t i = 0; i < columns_.size(); ++i) {
      // Each column is checked as if it were a parameter, so that messages can name it and its own
      // domain applies. Columns beyond those of the domain keep a default one.
      Parameter column{.name = columns_[i].display_name};
      if (i < parameter.domain.columns.size()) column.domain = parameter.domain.columns[i];
      for (const ValueTable::Row& row : table->rows) {
        GPMessage message = ValidateItem(*columns_[i].type, row.at(i), column, environment);
        if (IsError(message)) return message;
      }
    }
    return {};
  }

 private:
  std::vector<Column> columns_;
};

// Tries its members in order, so a narrow type has to come before a wider one: with a number type
// ahead of a string type, "5" becomes a number and "abc" a string. There must be at least one
// member, as NewValue takes the last.
class ChoiceType final : public Object, public DataType {
 public:
  explicit ChoiceType(std::vector<Ref<DataType>> members)
      : DataType(L"GPComposite", Join(members | std::views::transform(&DataType::DisplayName), L" or ")),
        members_(std::move(members)) {}

  Ref<Value> NewValue() const override { return members_.back()->NewValue(); }

  Ref<Value> CreateValue(std::wstring_view text, Environment& environment, GPMessage& problem) const override {
    Ref<Value> value;
    for (const Ref<DataType>& member : members_) {
      // Clears what the previous member complained of. If no member fits, the value and the
      // problem of the last one are what the caller gets.
      problem = {};
      value = member->CreateValue(text, environment, problem);
      if (IsError(problem) || value->IsEmpty()) continue;
      // A module's layer that was found stays one, though the type does not take it: the tool may.
      const Ref<CompositeLayerValue> layer = As<CompositeLayerValue>(value);
      // Validated against a default parameter, so the real parameter's domain has no say in which
      // type is chosen; ValidateValue applies it later.
      if ((layer && !layer->Children().empty()) || !IsError(member->ValidateValue(*value, {}, environment))) break;
    }
    return value;
  }

  GPMessage ValidateValue(const Value& value, const Parameter& parameter, Environment& environment) const override {
    // Starts with the message that names all the members. An error of another kind, such as a
    // value outside the domain, shows that a member did recognise the value and is more telling,
    // so it takes over; of several, the last one stays.
    GPMessage result = WrongType(value);
    for (const Ref<DataType>& member : members_) {
      GPMessage message = member->ValidateValue(value, parameter, environment);
      if (!IsError(message)) return message;
      if (message.code != msg::kWrongDataType) result = std::move(message);
    }
    return result;
  }

  // It is enough that one member accepts the other type, so a parameter of this type can be fed by
  // any of its alternatives.
  bool Accepts(const DataType& other) const override {
    return std::ranges::any_of(members_, [&](const DataType* member) { return member->Accepts(other); });
  }

 private:
  std::vector<Ref<DataType>> members_;
};

}  // namespace

Ref<DataType> MultiValueType(Ref<DataType> member) { return Make<ListType>(std::move(member)); }
Ref<DataType> ValueTableType(std::vector<Column> columns) { return Make<RowsType>(std::move(columns)); }
Ref<DataType> CompositeType(std::vector<Ref<DataType>> members) { return Make<ChoiceType>(std::move(members)); }

}  // namespace kovu::gp
