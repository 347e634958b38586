#pragma once

#include <vector>

#include "platform/geoprocessing/value.h"

namespace kovu::gp {

class Environment;
struct Parameter;

/// Makes and checks the values of one kind. It is mixed into an object: `class X : public Unknown, public DataType`.
class DataType : public virtual IUnknown {
 public:
  /// "GPString".
  const std::wstring& Name() const { return name_; }
  /// "String".
  const std::wstring& DisplayName() const { return display_name_; }

  /// An empty value.
  virtual Ref<Value> NewValue() const = 0;
  /// The value that a user's text stands for, with what it names looked up in the project. A text that is not of the
  /// type's form sets `problem`; one that names missing data does not, since an output need not exist.
  virtual Ref<Value> CreateValue(std::wstring_view text, Environment& environment, GPMessage& problem) const;
  /// What is wrong with a value that is not empty, as the value of `parameter`; blank when nothing is. By default
  /// the value must be of the class that NewValue makes.
  virtual GPMessage ValidateValue(const Value& value, const Parameter& parameter, Environment& environment) const;
  /// Whether the values of another type serve as values of this one. By default only those of the same name do.
  virtual bool Accepts(const DataType& other) const { return other.Name() == Name(); }

 protected:
  DataType(std::wstring_view name, std::wstring_view display_name) : name_(name), display_name_(display_name) {}

  /// The message for a value of another type.
  GPMessage WrongType(const Value& value) const;

 private:
  std::wstring name_;
  std::wstring display_name_;
};

/// The base of the type of a module's own layer value, which is a CompositeLayerValue. A text is the name of a layer
/// of the project, and the module's IGPLayerSupport makes the value for it.
class CompositeLayerType : public DataType {
 public:
  Ref<Value> CreateValue(std::wstring_view text, Environment& environment, GPMessage& problem) const override;
  GPMessage ValidateValue(const Value& value, const Parameter& parameter, Environment& environment) const override;

 protected:
  using DataType::DataType;
};

/// Answered by a data type whose values need an editor of their own.
struct IGPValueUISupport : virtual IUnknown {
  static constexpr Iid<IGPValueUISupport> kIid{};

  /// What that editor is to show, given the values of the parameters that the value's own depends on. Nothing while
  /// those say too little.
  virtual std::optional<std::wstring> DescribeControl(const Value& value, const std::vector<Ref<Value>>& dependencies,
                                                      Environment& environment) const = 0;
};

// Types of ScalarValue.
Ref<DataType> StringType();
Ref<DataType> LongType();
Ref<DataType> DoubleType();
Ref<DataType> BooleanType();
Ref<DataType> DateType();
Ref<DataType> QueryType();
/// The name of a field of the table in the parameter's first dependency.
Ref<DataType> FieldNameType();

Ref<DataType> PasswordType();
Ref<DataType> LinearUnitType();

// Types of DataElement.
Ref<DataType> FileType();
Ref<DataType> FolderType();
Ref<DataType> WorkspaceType();
Ref<DataType> FeatureDatasetType();
Ref<DataType> FeatureClassType();
Ref<DataType> TableType();
Ref<DataType> NetworkDatasetType();

// These take the name of a layer of the project, or a path.
Ref<DataType> TableViewType();
Ref<DataType> FeatureLayerType();
Ref<DataType> NetworkDatasetLayerType();
Ref<DataType> RecordSetType();

Ref<DataType> MultiValueType(Ref<DataType> member);

struct Column {
  std::wstring_view display_name;
  Ref<DataType> type;
};
Ref<DataType> ValueTableType(std::vector<Column> columns);

/// A text becomes a value of the first of these types for which it is valid, or else of the last. An empty value is
/// of the last too.
Ref<DataType> CompositeType(std::vector<Ref<DataType>> members);

}  // namespace kovu::gp
