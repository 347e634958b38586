#include "platform/framework/arrays.h"

#include "platform/framework/property_set.h"

namespace kovu {

template class PersistedArray<Object, std::wstring>;
template class PersistedArray<Object, int32_t>;
template class PersistedArray<Object, double>;
template class PersistedArray<Object, Variant>;
template class PersistedArray<Object, Ref<IUnknown>>;

bool IgnoresMissingArrayElements(const PropertySet* options) {
  return options && options->GetProperty(L"IgnoreMissingArrayElements") == Variant(true);
}

void ObjectArray::Save(ObjectStream& stream) const {
  PersistedArray::Save(stream);
  stream.Write(element_name_);
}

void ObjectArray::Load(ObjectStream& stream) {
  PersistedArray::Load(stream);
  stream.Read(element_name_);
}

}  // namespace kovu
