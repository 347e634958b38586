/*
 * Declares the COM object behind the turn table and turn feature class helpers, which serves an
 * older and a newer interface at once. The older methods that gained a parameter later are
 * forwarded to their "2" versions with a fixed value, so both interfaces share one implementation.
 */
#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/network_dataset_utilities.h"

namespace kovu {

/// Recognises turn tables and turn feature classes. It holds no state.
class GPNetworkDatasetUtilities final
    : public Implements<Unknown, IGPNetworkDatasetUtilities, IGPNetworkDatasetUtilities2> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPNetworkDatasetUtilities, L"GPNetworkDatasetUtilities", ErrorSource::kNone};

  // The older form makes a class without z values.
  HRESULT NewTurnFeatureClass(const NewTurnClass& turn_class) override {
    return NewTurnFeatureClass2(turn_class, false);
  }
  HRESULT AddShapeIndex(Table* features) override;
  HRESULT FindTurnTableFields(const Fields* fields, TurnTableFields* found) override;
  HRESULT FindCoverageTurnTableFields(const Fields* fields, TurnTableFields* found) override;
  HRESULT ConvertTurnTable(const TurnTableConversion& conversion) override;
  HRESULT InspectTurnFeatureClass(const Fields* fields, bool* is_turn_class, int32_t* maximum_edges) override;
  // Without a message list, system columns are still left out of the plan, but no warning tells of
  // it.
  HRESULT PlanTurnTableAttributes(Table* turn_table, TurnAttributePlan* plan) override {
    return PlanTurnTableAttributes2(turn_table, nullptr, plan);
  }

  HRESULT NewTurnFeatureClass2(const NewTurnClass& turn_class, bool has_z) override;
  HRESULT PlanTurnTableAttributes2(Table* turn_table, Messages* messages, TurnAttributePlan* plan) override;
};

}  // namespace kovu
