/*
 * Copies, assigns and compares objects by way of what they save, so equality here means equal
 * saved forms.
 */
#include "platform/framework/clone.h"

#include "platform/framework/object_stream.h"

namespace kovu {

Ref<IUnknown> CloneThroughStream(const IUnknown* object) { return LoadObject(SaveObject(object)); }

void AssignThroughStream(IPersistStream& target, const IUnknown* source) {
  if (!source) throw HrException(E_INVALIDARG, L"There is no object to take the value of.");
  ObjectStream(SaveObject(source)).ReadObjectInto(target);
}

bool HaveEqualStreams(const IUnknown* a, const IUnknown* b) {
  if (!a || !b) return false;
  try {
    return SaveObject(a) == SaveObject(b);
  } catch (const HrException&) {
    // Only an HrException counts as unequal; any other exception reaches the caller.
    return false;
  }
}

}  // namespace kovu
