#pragma once

#include <string_view>
#include <vector>

#include "platform/network/network_dataset.h"
#include "travexor/gptools/framework/function_base.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {

/// What the two alternate-ID tools share: a network and the name of the field that its edge sources carry the
/// alternate IDs in.
class GPRZAlternateIdTool : public GPRZFunctionBase {
 public:
  gp::Parameters ParameterInfo() const override;
  void Validate(gp::Parameters& parameters, bool update_values, gp::Environment& environment) override;
  /// Runs Update in one edit session, which a failure or a cancel undoes.
  void Execute(gp::Parameters& parameters, gp::Execution& run) override;

 protected:
  struct EdgeSource {
    Ref<Table> table;
    /// Of the alternate ID.
    int field;
  };
  /// The sources of a network that hold turns or alternate IDs.
  struct Sources {
    Ref<NetworkDataset> network;
    /// The definition of the alternate-ID field, as the first edge source that has it gives it.
    Field alternate_id;
    /// Those that have the field, in the order of the network.
    std::vector<EdgeSource> edges;
    std::vector<Ref<Table>> turns;
  };

  /// Before the edit session begins.
  virtual void Prepare(Sources&, gp::Execution&) {}
  virtual void Update(Sources& sources, gp::Execution& run) = 0;

 private:
  static constexpr std::wstring_view kNetwork = L"in_network_dataset";
  static constexpr std::wstring_view kFieldName = L"alternate_ID_field_name";
  static constexpr std::wstring_view kOutput = L"out_network_dataset";
};

/// Rewrites the edge feature IDs of every turn of a network from the alternate IDs that Populate Alternate ID Fields
/// wrote beside them, so that turns follow their edges through a renumbering.
class GPRZUpdateByAlternateIDFields final : public GPRZAlternateIdTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZUpdateByAlternateIDFields, L"GPRZUpdateByAlternateIDFields",
                                    ErrorSource::kNone};

 private:
  void Update(Sources& sources, gp::Execution& run) override;
};

/// Gives every turn source of a network the fields "AltID1" to "AltIDN" and fills them with the alternate IDs of the
/// edges that each turn names. The fields stay even when the run fails.
class GPRZPopulateAlternateIDFields final : public GPRZAlternateIdTool {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZPopulateAlternateIDFields, L"GPRZPopulateAlternateIDFields",
                                    ErrorSource::kNone};

 private:
  void Prepare(Sources& sources, gp::Execution& run) override;
  void Update(Sources& sources, gp::Execution& run) override;
};

}  // namespace kovu
