#pragma once

#include <map>

#include "platform/geoprocessing/factories.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {

/// Serves the data types of a table, and keeps each that it has created.
class DataTypeFactoryBase : public Implements<Unknown, gp::IGPDataTypeFactory> {
 public:
  std::vector<gp::GPName> GetDataTypeNames() const override { return {table_.begin(), table_.end()}; }
  gp::GPName GetDataTypeName(std::wstring_view name) const override;
  Ref<gp::DataType> GetDataType(std::wstring_view name) override;

 protected:
  explicit DataTypeFactoryBase(std::span<const gp::GPName> table) : table_(table) {}

 private:
  std::span<const gp::GPName> table_;
  std::map<Guid, Ref<gp::DataType>> types_;
};

/// The analysis layer and the hierarchy settings.
class GPRZDataTypeFactory final : public Implements<DataTypeFactoryBase, gp::IGPLayerSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZDataTypeFactory, L"GPRZDataTypeFactory", ErrorSource::kNone};

  GPRZDataTypeFactory();

  Ref<gp::Value> MakeGPLayer(carto::Layer& layer) const override;
};

/// The class field map.
class RZDataTypeFactory final : public DataTypeFactoryBase {
 public:
  static constexpr ClassInfo kClass{CLSID_RZDataTypeFactory, L"RZDataTypeFactory", ErrorSource::kNone};

  RZDataTypeFactory();
};

}  // namespace kovu
