#pragma once

#include <vector>

#include "platform/geoprocessing/value.h"
#include "platform/store/fields.h"

// The values that stand for data: by its path, or by the name of a layer of the project.
namespace kovu {
class Table;
}

namespace kovu::gp {

/// A value whose text is a path or the name of a layer.
class DataValue : public Value {
 public:
  /// The text form. A sublayer's is its layer's name, "\" and its own.
  const std::wstring& Name() const { return name_; }
  void SetName(std::wstring_view name);
  /// Where the data lies. It is the name, unless it has been set.
  const std::wstring& CatalogPath() const { return catalog_path_.empty() ? name_ : catalog_path_; }
  void SetCatalogPath(std::wstring_view path) { catalog_path_ = path; }
  const std::wstring& DisplayName() const { return display_name_.empty() ? name_ : display_name_; }
  void SetDisplayName(std::wstring_view name) { display_name_ = name; }
  /// Of the table that it describes; null when they are not known.
  const Ref<Fields>& GetFields() const { return fields_; }
  void SetFields(Ref<Fields> fields) { fields_ = std::move(fields); }

  void Empty() override;
  std::wstring GetAsText() const override { return name_; }
  GPMessage SetAsText(std::wstring_view text) override;
  /// "name", "nameString", "catalogPath" and "fields".
  Variant Describe(std::wstring_view property) const override;

 protected:
  void SaveBase(ObjectStream& stream) const;
  void LoadBase(ObjectStream& stream);
  void SerializeBase(XMLSerializeData& data) const;
  void DeserializeBase(const XMLSerializeData& data);

 private:
  std::wstring name_;
  std::wstring catalog_path_;
  std::wstring display_name_;
  Ref<Fields> fields_;
};

/// A file, a folder, a workspace or a dataset, by its path.
class DataElement final : public PersistedValue<Object, DataValue> {
 public:
  static constexpr ClassInfo kClass{Guid("{175CF2C5-12BF-413A-8FDF-3DA30CC09BEE}"), L"DataElement"};
};

/// A table or a feature class, or a layer or a table of the project with its query and selection.
class TableViewValue final : public PersistedValue<Object, DataValue> {
 public:
  static constexpr ClassInfo kClass{Guid("{CF0816ED-A6A0-4AC1-B8F1-192B3291A853}"), L"GPTableView"};
};

/// The same, for features only.
class FeatureLayerValue final : public PersistedValue<Object, DataValue> {
 public:
  static constexpr ClassInfo kClass{Guid("{0E3D6DF3-8D43-4A0E-8290-8AB86297AB17}"), L"GPFeatureLayer"};
};

/// A network dataset, or a layer of one.
class NetworkDatasetLayerValue final : public PersistedValue<Object, DataValue> {
 public:
  static constexpr ClassInfo kClass{Guid("{C9C873DC-BA4E-47DB-AE78-75ADB28FA99E}"), L"GPNetworkDatasetLayer"};
};

/// A FeatureLayerValue or, for a table without shapes, a TableViewValue, with the table's path and fields.
Ref<DataValue> DescribeTable(const Table& table, std::wstring_view name, std::wstring_view display_name = {});

/// A layer that is made of layers.
class CompositeLayerValue : public DataValue {
 public:
  const std::vector<Ref<DataValue>>& Children() const { return children_; }
  void Add(Ref<DataValue> child) { children_.push_back(std::move(child)); }
  /// Throws E_INVALIDARG for an index past the end.
  virtual void Remove(size_t index);
  virtual void Clear() { children_.clear(); }

  /// Clears it too.
  void Empty() override;

 protected:
  void SaveBase(ObjectStream& stream) const;
  void LoadBase(ObjectStream& stream);
  void SerializeBase(XMLSerializeData& data) const;
  void DeserializeBase(const XMLSerializeData& data);

 private:
  std::vector<Ref<DataValue>> children_;
};

/// The base of a module's own kind of layer value; see GPValue.
template <class Base, Interface... Interfaces>
using GPCompositeLayerBase = PersistedValue<Base, CompositeLayerValue, Interfaces...>;

/// Rows: a table that the value holds itself, or else the table or layer that its text names.
class RecordSetValue final : public PersistedValue<Object, DataValue> {
 public:
  static constexpr ClassInfo kClass{Guid("{38DB67C2-EBC1-461A-8729-011BB7DBAF0C}"), L"GPRecordSet"};

  /// Null when it holds none. A clone shares it, and the stream and XML forms leave it out.
  const Ref<Table>& GetTable() const { return table_; }
  void SetTable(Ref<Table> table) { table_ = std::move(table); }

  bool IsEmpty() const override { return !table_ && Name().empty(); }
  void Empty() override;
  Ref<IClone> Clone() const override { return Make<RecordSetValue>(*this); }

 private:
  Ref<Table> table_;
};

}  // namespace kovu::gp
