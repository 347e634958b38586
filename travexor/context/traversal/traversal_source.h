/*
 * Describes one source of elements and holds the ID that a traversal result gives it. A source
 * starts free, and its name, type and network flag can be set until put_SourceID stores another ID
 * than -1; after that their setters give E_FAIL. The dataset name stays open to change, because a
 * result that is bound to another context points it at the new workspace. Describe gives direct
 * access for code that holds the class itself.
 */
#pragma once

#include <string>

#include "platform/framework/persist.h"
#include "platform/store/names.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/result.h"

namespace kovu {

/// Where some of a traversal result's elements come from. Once it has an ID, only its dataset name can change.
class RZTraversalResultSource final : public Implements<Unknown, IRZTraversalResultSource, IRZTraversalResultSourceImpl,
                                                        IPersistStream, IDocumentVersionSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZTraversalResultSource, L"RZTraversalResultSource"};

  struct Description {
    std::wstring name;
    ElementType type = ElementType::kJunction;
    bool is_network_source = false;
    Ref<DatasetName> dataset;
  };

  RZTraversalResultSource() = default;
  // The new source is still free: its ID stays -1 until a result adds it.
  explicit RZTraversalResultSource(Description description) : description_(std::move(description)) {}

  const Description& Describe() const { return description_; }
  int32_t Id() const { return id_; }

  HRESULT put_ElementType(ElementType type) override { return IsFree() ? Keep(description_.type, type) : E_FAIL; }
  HRESULT get_ElementType(ElementType* type) override { return Give(type, description_.type); }
  HRESULT put_Name(std::wstring_view name) override;
  HRESULT get_Name(std::wstring* name) override { return Give(name, description_.name); }
  HRESULT put_IsNetworkSource(bool is_network_source) override {
    return IsFree() ? Keep(description_.is_network_source, is_network_source) : E_FAIL;
  }
  HRESULT get_IsNetworkSource(bool* is_network_source) override {
    return Give(is_network_source, description_.is_network_source);
  }
  HRESULT get_SourceID(int32_t* source_id) override { return Give(source_id, id_); }
  // Does not ask IsFree, because a result numbers its kept sources again when it is bound. A
  // source with ID 5 becomes 7 if the new network brings 6 sources in front of it, the implicit
  // turns included.
  HRESULT put_SourceID(int32_t source_id) override { return Keep(id_, source_id); }
  HRESULT putref_DatasetName(DatasetName* name) override { return Keep(description_.dataset, name); }
  HRESULT get_DatasetName(Ref<DatasetName>* name) override { return name ? Give(name, description_.dataset) : S_OK; }
  HRESULT get_Dataset(Ref<Table>* table) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }

 private:
  // -1 is the only free value. A stored ID comes back through Load, so a numbered source stays
  // closed after loading.
  bool IsFree() const { return id_ == -1; }

  Description description_;
  int32_t id_ = -1;
};

}  // namespace kovu
