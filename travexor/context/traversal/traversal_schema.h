#pragma once

#include "platform/store/fields.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/result.h"

namespace kovu {

/// Whether any class of the context has shapes with Z.
bool ContextHasZ(IRZContext& context);

/// "EID", which element classes of the oldest documents lack.
Field MakeEIDField();

/// Takes the fields that a writer added off an element class.
void DeleteOptionalFields(Table& element_class);

/// Lays out the element classes of a traversal result. Their own fields are required ones; a writer's are not.
class RZTraversalResultSchemaHelper final : public Implements<Unknown, IRZTraversalResultSchemaHelper> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZTraversalResultSchemaHelper, L"RZTraversalResultSchemaHelper",
                                    ErrorSource::kNone};

  HRESULT BuildFields(IRZContext* context, bool edges_have_m, const TraversalFields& extra, TraversalFields* fields,
                      bool* has_z) override;
};

}  // namespace kovu
