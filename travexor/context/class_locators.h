#pragma once

#include <string>
#include <vector>

#include "platform/framework/persist.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/locator.h"

namespace kovu {

inline constexpr Guid CLSID_RZClassLocator{"{1F96BA5C-5AC8-4074-BB0B-DDD61BD056B0}"};
inline constexpr Guid CLSID_RZClassLocators{"{519DEA76-CFF0-4888-BCD3-FCBF3438D4C1}"};

struct ClassLocator {
  std::wstring class_name;
  Ref<IRZLocator> locator;  ///< May be null.
};

/// The entries of a collection, in order. A null collection has none.
std::vector<ClassLocator> ListClassLocators(IRZClassLocators* locators);

/// The locator that one analysis class uses in place of the default one.
class RZClassLocator final : public Implements<Unknown, IRZClassLocator, IPersistStream> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassLocator, L"RZClassLocator", ErrorSource::kNone};

  RZClassLocator() = default;
  RZClassLocator(std::wstring_view class_name, IRZLocator* locator) : entry_{std::wstring(class_name), locator} {}

  HRESULT get_Name(std::wstring* class_name) override { return Give(class_name, entry_.class_name); }
  HRESULT put_Name(std::wstring_view class_name) override { return Keep(entry_.class_name, class_name); }
  HRESULT get_Locator(Ref<IRZLocator>* locator) override { return Give(locator, entry_.locator); }
  HRESULT putref_Locator(IRZLocator* locator) override { return Keep(entry_.locator, locator); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

 private:
  ClassLocator entry_;
};

/// The locators of the classes that have their own. A context and its layer share one collection.
class RZClassLocators final : public Implements<Unknown, IRZClassLocators, IPersistStream> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZClassLocators, L"RZClassLocators", ErrorSource::kNone};

  HRESULT get_Count(int32_t* count) override { return Give(count, entries_.size()); }
  HRESULT get_Item(int32_t index, Ref<IRZClassLocator>* entry) override {
    return Has(index) ? Give(entry, entries_[index]) : E_INVALIDARG;
  }
  HRESULT Remove(int32_t index) override;
  HRESULT Reset() override;
  HRESULT Add(IRZClassLocator* entry) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;

 private:
  bool Has(int32_t index) const { return static_cast<size_t>(index) < entries_.size(); }

  std::vector<Ref<IRZClassLocator>> entries_;
};

}  // namespace kovu
