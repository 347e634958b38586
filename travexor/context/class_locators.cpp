#include "travexor/context/class_locators.h"

#include "platform/framework/object_stream.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 0;

}  // namespace

std::vector<ClassLocator> ListClassLocators(IRZClassLocators* locators) {
  std::vector<ClassLocator> entries;
  const int32_t count = locators ? Get(locators, &IRZClassLocators::get_Count) : 0;
  for (int32_t i = 0; i < count; ++i) {
    const Ref<IRZClassLocator> entry = Get(locators, &IRZClassLocators::get_Item, i);
    entries.push_back({Get(entry, &IRZClassLocator::get_Name), Get(entry, &IRZClassLocator::get_Locator)});
  }
  return entries;
}

void RZClassLocator::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(entry_.class_name, entry_.locator);
}

void RZClassLocator::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(entry_.class_name, entry_.locator);
}

HRESULT RZClassLocators::Remove(int32_t index) {
  if (!Has(index)) return E_INVALIDARG;
  entries_.erase(entries_.begin() + index);
  return S_OK;
}

HRESULT RZClassLocators::Reset() {
  entries_.clear();
  return S_OK;
}

HRESULT RZClassLocators::Add(IRZClassLocator* entry) {
  if (!entry) return E_INVALIDARG;
  return Guard([&] { entries_.push_back(entry); });
}

void RZClassLocators::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(entries_);
}

void RZClassLocators::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(entries_);
  std::erase(entries_, nullptr);
}

}  // namespace kovu
