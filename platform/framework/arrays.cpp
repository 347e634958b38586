/*
 * Holds the one compiled copy of PersistedArray for the five element types that arrays.h declares
 * extern, and the constructors of the array classes built on it. Each constructor hands its base
 * the element name and, except for ObjectArray, the items.
 */
#include "platform/framework/arrays.h"

#include "platform/framework/property_set.h"

namespace kovu {

template class PersistedArray<Object, std::wstring>;
template class PersistedArray<Object, int32_t>;
template class PersistedArray<Object, double>;
template class PersistedArray<Object, Variant>;
template class PersistedArray<Object, Ref<IUnknown>>;

// Null options, or a property that does not compare equal to Variant(true), give false.
bool IgnoresMissingArrayElements(const PropertySet* options) {
  return options && options->GetProperty(L"IgnoreMissingArrayElements") == Variant(true);
}

StringArray::StringArray(std::vector<std::wstring> items) : PersistedArray(L"String", std::move(items)) {}

StringArray::~StringArray() = default;

LongArray::LongArray(std::vector<int32_t> items) : PersistedArray(L"Int", std::move(items)) {}

LongArray::~LongArray() = default;

DoubleArray::DoubleArray(std::vector<double> items) : PersistedArray(L"Double", std::move(items)) {}

DoubleArray::~DoubleArray() = default;

VariantArray::VariantArray(std::vector<Variant> items) : PersistedArray(L"Value", std::move(items)) {}

VariantArray::~VariantArray() = default;

ObjectArray::ObjectArray(std::wstring_view element_name) : PersistedArray(element_name) {}

ObjectArray::~ObjectArray() = default;

// The element name follows the base's data in the stream, so Load must read the two in this same
// order.
void ObjectArray::Save(ObjectStream& stream) const {
  PersistedArray::Save(stream);
  stream.Write(element_name_);
}

void ObjectArray::Load(ObjectStream& stream) {
  PersistedArray::Load(stream);
  stream.Read(element_name_);
}

}  // namespace kovu
