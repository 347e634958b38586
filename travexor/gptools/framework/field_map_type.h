#pragma once

#include "platform/geoprocessing/data_type.h"
#include "travexor/interfaces/class_ids/gp_values.h"
#include "travexor/locating/class_field_map.h"

namespace kovu {

/// The data type of a parameter that holds a field map.
class RZClassFieldMapType final : public Implements<Unknown, IRZClassFieldMapType, gp::IGPValueUISupport>,
                                  public gp::DataType {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassFieldMapType, L"RZClassFieldMapType"};

  RZClassFieldMapType();

  Ref<gp::Value> NewValue() const override { return Make<RZClassFieldMap>(); }

  /// XML that lists the class's fields with their mappings and choices, and the input's fields by what they can supply.
  /// The dependencies are the input table, the analysis layer and the name of its sublayer.
  std::optional<std::wstring> DescribeControl(const gp::Value& value, const std::vector<Ref<gp::Value>>& dependencies,
                                              gp::Environment& environment) const override;
};

}  // namespace kovu
