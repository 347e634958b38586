#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/persist.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/od_cost_matrix.h"
#include "travexor/interfaces/result.h"
#include "travexor/search/hybrid_rows.h"

namespace kovu {

/// A cost matrix as the result of an analysis. The module's own code takes `As<RZODCostMatrixResult>(result)` and uses
/// it as HybridRows. A saved result is always empty: the solve has to be run again.
class RZODCostMatrixResult final
    : public Implements<Unknown, IRZODCostMatrix, IRZResult, IDocumentVersionSupport, IPersistStream>,
      public HybridRows {
 public:
  static constexpr ClassInfo kClass{CLSID_RZODCostMatrixResult, L"RZODCostMatrixResult"};

  using HybridRows::Setup;
  /// Also names the result and links it to a context. `helper` may be null.
  void Setup(std::wstring_view name, IRZContextHelper* helper, std::vector<std::wstring> attribute_names,
             double no_value);

  HRESULT get_OriginIndex(IRZLocation* location, CurbApproach curb_approach, int32_t* index) override;
  HRESULT get_DestinationIndex(IRZLocation* location, CurbApproach curb_approach, int32_t* index) override;
  HRESULT get_Value(int32_t origin, int32_t destination, int32_t attribute, double* value) override;

  HRESULT Initialize() override;
  HRESULT Create(std::wstring_view, IRZContextHelper*, bool) override { return Initialize(); }
  /// Keeps the matrix.
  HRESULT Bind(IRZContextHelper* helper) override;
  HRESULT AttachContext(IRZContext* context) override;
  HRESULT Reset() override;
  HRESULT get_Name(std::wstring* name) override { return Give(name, name_); }
  HRESULT get_Context(Ref<IRZContext>* context) override;
  HRESULT get_Properties(Ref<PropertySet>* properties) override;
  HRESULT get_HasValidResult(bool* valid) override { return Give(valid, is_valid_); }
  HRESULT put_HasValidResult(bool valid) override { return Keep(is_valid_, valid); }

  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 3; }
  bool IsDirty() const override { return true; }
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

 private:
  void* FindInterface(const Guid& iid) override;
  void Link(IRZContextHelper* helper);
  HRESULT GiveIndex(IRZLocation* location, CurbApproach curb_approach, bool of_origin, int32_t* index) const;

  std::wstring name_;
  Ref<IRZContextHelper> context_helper_;
  Ref<DatasetName> dataset_reference_;
  bool is_valid_ = false;
};

}  // namespace kovu
