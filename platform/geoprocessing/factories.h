#pragma once

#include <vector>

#include "platform/geoprocessing/tool.h"

// How a module offers its tools and data types: through classes that it lists in these two categories.
namespace kovu::gp {

inline constexpr Guid kFunctionFactoryCategory{"{FD939A4A-955D-4094-B440-77083E410F41}"};
inline constexpr Guid kDataTypeFactoryCategory{"{9E9B6AB1-38E8-46BE-B5B2-C0B1AD46E8D5}"};

/// What is shown of a tool or a data type. The texts last as long as the module is loaded.
struct GPName {
  std::wstring_view name;
  std::wstring_view display_name;
  std::wstring_view description;
  /// For a tool, its toolset.
  std::wstring_view category;
  Guid class_id;
  int32_t help_context = 0;
};

/// A toolbox. Names match without regard to case, and one that it does not have throws E_FAIL.
struct IGPFunctionFactory : virtual IUnknown {
  static constexpr Iid<IGPFunctionFactory> kIid{"{669E0215-B827-4130-9014-DF1A53C68805}"};
  virtual std::wstring_view Name() const = 0;
  virtual std::wstring_view Alias() const = 0;
  virtual std::vector<GPName> GetFunctionNames() const = 0;
  virtual GPName GetFunctionName(std::wstring_view name) const = 0;
  /// A new tool object.
  virtual Ref<Tool> GetFunction(std::wstring_view name) const = 0;
};

/// Data types by name, by the same rules.
struct IGPDataTypeFactory : virtual IUnknown {
  static constexpr Iid<IGPDataTypeFactory> kIid{"{1AFF0D88-E9B8-4571-8DF1-217DCAF48A50}"};
  virtual std::vector<GPName> GetDataTypeNames() const = 0;
  virtual GPName GetDataTypeName(std::wstring_view name) const = 0;
  /// The same object each time.
  virtual Ref<DataType> GetDataType(std::wstring_view name) = 0;
};

/// Answered by a data type factory whose module has a kind of layer of its own.
struct IGPLayerSupport : virtual IUnknown {
  static constexpr Iid<IGPLayerSupport> kIid{"{9029AAC3-EBD3-4FA9-A9F8-8153775C870C}"};
  /// A new value for the layer; null for a layer of another kind.
  virtual Ref<Value> MakeGPLayer(carto::Layer& layer) const = 0;
};

/// The tools of every toolbox that is loaded.
std::vector<GPName> AllTools();
/// A new object of the first tool with this name; null when there is none.
Ref<Tool> FindTool(std::wstring_view name);

}  // namespace kovu::gp
