/*
 * Writes and removes the settings keys by which other programs find the module's classes. Both
 * entry points walk the class table inside one settings edit. Registration first removes what an
 * earlier one recorded for a class, then writes its class key, ProgID keys and categories. Removal
 * works from the ProgID stored under the class key, so that value must be written for a later
 * removal to find anything.
 */
#include "travexor/module/registration.h"

#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr Guid kTypeLibrary{"{1F342F65-7BC7-4A09-B759-5AED5690B4D2}"};
constexpr Guid CATID_Programmable{"{40FC6ED5-2438-11CF-A3DB-080036F12502}"};

std::wstring RootKey(std::wstring_view path) { return Format(L"Software\\Classes\\{}", path); }
std::wstring ClassKey(const ClassInfo& info) { return RootKey(L"CLSID\\" + info.id.ToString()); }

/// Removes the ProgIDs too, under whatever prefix they were registered.
void UnregisterComClass(SettingsTree& settings, const ClassInfo& info) {
  // The stored ProgID is the only trace of the prefix in use at the time. Without it nothing is
  // deleted, not even the class key.
  const Json* registered = settings.Find(ClassKey(info) + L"\\ProgID", L"");
  if (!registered || !registered->IsString()) return;
  const size_t dot = registered->AsString().find(L'.');
  if (dot == std::wstring::npos) return;
  // With "Abc.Route.1" stored and the name "Route", the prefix is "Abc." and the keys "Abc.Route"
  // and "Abc.Route.1" go along with the class key. The text is built before any deletion, because
  // `registered` points into the settings.
  const std::wstring prog_id = registered->AsString().substr(0, dot + 1).append(info.name);
  for (const std::wstring& key : {ClassKey(info), RootKey(prog_id), RootKey(prog_id + L".1")}) settings.DeleteKey(key);
}

void RegisterComClass(SettingsTree& settings, const ClassTable& classes, const ClassTable::Row& row,
                      const std::filesystem::path& module_file) {
  const std::wstring key = ClassKey(*row.info);
  const std::wstring class_id = row.info->id.ToString();
  const std::wstring plain = classes.VersionIndependentProgId(row);
  const std::wstring versioned = classes.ProgId(row);
  const std::pair<std::wstring, std::wstring> default_values[] = {
      {key, plain},
      {key + L"\\InprocServer32", PathText(module_file)},
      {key + L"\\VersionIndependentProgID", plain},
      {key + L"\\ProgID", versioned},
      {key + L"\\TypeLib", kTypeLibrary.ToString()},
      {RootKey(plain), plain},
      {RootKey(plain) + L"\\CLSID", class_id},
      {RootKey(plain) + L"\\CurVer", versioned},
      {RootKey(versioned), plain},
      {RootKey(versioned) + L"\\CLSID", class_id},
  };
  for (const auto& [path, value] : default_values) settings.Set(path, L"", value);
  settings.Set(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");

  const std::wstring categories = key + L"\\Implemented Categories\\";
  settings.CreateKey(categories + CATID_Programmable.ToString());
  for (const Guid& category : row.categories) settings.CreateKey(categories + category.ToString());
}

// Whatever the failure, the caller gets SELFREG_E_CLASS; the original code survives only as the
// description in the error info.
HRESULT EditSettings(const std::function<void(SettingsTree&)>& edit) {
  const HRESULT code = Guard([&] { EditUserSettings(edit); });
  if (Succeeded(code)) return S_OK;
  SetErrorInfo(ErrorInfo{.code = SELFREG_E_CLASS, .description = ErrorDescription(code)});
  return SELFREG_E_CLASS;
}

}  // namespace

HRESULT RegisterObjectMap(const ClassTable& classes, const std::filesystem::path& module_file) {
  return EditSettings([&](SettingsTree& settings) {
    for (const ClassTable::Row& row : classes.Rows()) {
      // Removal must come first: after RegisterComClass it would read the new ProgID and delete
      // the keys just written.
      UnregisterComClass(settings, *row.info);
      RegisterComClass(settings, classes, row, module_file);
    }
  });
}

HRESULT UnregisterObjectMap(const ClassTable& classes) {
  return EditSettings([&](SettingsTree& settings) {
    for (const ClassTable::Row& row : classes.Rows()) UnregisterComClass(settings, *row.info);
  });
}

}  // namespace kovu
