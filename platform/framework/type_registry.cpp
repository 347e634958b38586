/*
 * Makes objects from type names in documents: an alias comes before a class name, then an array
 * name tries its element's array class and at last a generic array. Aliases and lookups share one
 * map behind a mutex.
 */
#include "platform/framework/type_registry.h"

#include <map>
#include <mutex>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"

namespace kovu {
namespace {

struct Aliases {
  std::mutex mutex;
  std::map<std::wstring, Guid, std::less<>> classes;
};

// Built on first use, because a TypeAlias at namespace scope elsewhere may be constructed before
// this file's statics.
Aliases& TheAliases() {
  static Aliases aliases;
  return aliases;
}

std::optional<Guid> ClassOfType(std::wstring_view type_name) {
  Aliases& aliases = TheAliases();
  const std::lock_guard lock(aliases.mutex);
  const auto alias = aliases.classes.find(type_name);
  return alias != aliases.classes.end() ? alias->second : ClassIdFromName(type_name);
}

}  // namespace

Ref<IUnknown> CreateByTypeName(std::wstring_view type_name) {
  if (const auto id = ClassOfType(type_name)) return ZfCreateInstance(*id);
  if (!type_name.starts_with(kArrayTypePrefix)) return nullptr;
  const std::wstring element(type_name.substr(kArrayTypePrefix.size()));
  if (const auto id = ClassOfType(element + L"Array")) return ZfCreateInstance(*id);
  return Make<ObjectArray>(element);
}

TypeAlias::TypeAlias(std::wstring_view type_name, const Guid& class_id) {
  const std::lock_guard lock(TheAliases().mutex);
  // emplace keeps an existing entry, so the first alias for a name wins.
  TheAliases().classes.emplace(type_name, class_id);
}

}  // namespace kovu
