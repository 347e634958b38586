/*
 * Supplies what saving an object needs to know: its class ID, without which it throws E_FAIL, and
 * whether a document version can hold it.
 */
#include "platform/framework/persist.h"

namespace kovu {

Guid IPersistStream::GetClassID() const {
  const ClassInfo* info = ClassOf(this);
  if (!info) throw HrException(E_FAIL, L"An object without a class ID cannot be saved.");
  return info->id;
}

bool IsSupportedAt(const IUnknown* object, DocumentVersion version) {
  const auto support = As<IDocumentVersionSupport>(object);
  return !support || support->IsSupportedAtVersion(version);
}

}  // namespace kovu
