/*
 * Declares a tool value made of two cutoffs, and the data type that creates and validates such
 * values. Callers reach the cutoffs singly as ranges 1 and 2, or both at once as text. The type
 * has no rules of its own and reports what the value's Problem finds.
 */
#pragma once

#include <array>

#include "platform/geoprocessing/data_type.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/gp_values.h"
#include "travexor/interfaces/hierarchy_settings.h"

namespace kovu {

/// The two cutoffs of a hierarchy as a tool value: "1 2". An empty value holds 1 and 2.
class GPRZHierarchySettings final : public gp::GPValue<Unknown, IGPRZHierarchySettings> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZHierarchySettings, L"GPRZHierarchySettings", ErrorSource::kNone};

  HRESULT put_Cutoff(int32_t range, int32_t rank) override;
  HRESULT get_Cutoff(int32_t range, int32_t* rank) override;
  HRESULT InitFromRanges(const NetworkSchema* network) override;

  /// What is wrong with the cutoffs; blank when nothing is.
  GPMessage Problem() const;

  void Empty() override;
  std::wstring GetAsText() const override;
  GPMessage SetAsText(std::wstring_view text) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  // Ascending and not negative, so that a new or emptied value passes Problem.
  static constexpr std::array<int32_t, 2> kDefaultCutoffs{1, 2};

  // Stores the ranks that it can read and returns a message about those it cannot; their order is
  // left to Problem.
  GPMessage ReadCutoffs(std::wstring_view text);

  // Range 1 is at index 0 and range 2 at index 1.
  std::array<int32_t, 2> cutoffs_ = kDefaultCutoffs;
};

class GPRZHierarchySettingsType final : public Implements<Unknown, IGPRZHierarchySettingsType>, public gp::DataType {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZHierarchySettingsType, L"GPRZHierarchySettingsType", ErrorSource::kNone};

  GPRZHierarchySettingsType();

  Ref<gp::Value> NewValue() const override { return Make<GPRZHierarchySettings>(); }
  GPMessage ValidateValue(const gp::Value& value, const gp::Parameter&, gp::Environment&) const override;
};

}  // namespace kovu
