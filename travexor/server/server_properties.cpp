/*
 * Turns the settings a service was configured with into a lookup table of texts, and picks the
 * folder where solved layers are kept. Initialize comes first: it fills the table, which the typed
 * getters then read through Find, converting a text anew on each call. A getter writes the
 * caller's fallback where a setting is absent, and its HRESULT tells the two cases apart, though
 * the rule differs between getters. A setting that is present but unreadable is not an error to
 * the caller; the boolean and number getters report it through NoteUnusableSetting.
 */
#include "travexor/server/server_properties.h"

#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <system_error>

#include "platform/com/variant.h"
#include "platform/framework/files.h"
#include "platform/framework/property_set.h"
#include "platform/framework/settings.h"
#include "travexor/server/messages.h"
#include "travexor/server/service_limits.h"

namespace kovu {
namespace {

constexpr std::wstring_view kConstructLogSource = L"RZServer.Construct";

/// Linear units by their codes, 0 to 17.
constexpr std::wstring_view kLinearUnitsNames[] = {
    L"kovuUnknownUnits", L"kovuInches",         L"kovuPoints",           L"kovuFeet",        L"kovuYards",
    L"kovuMiles",        L"kovuNauticalMiles",  L"kovuMillimeters",      L"kovuCentimeters", L"kovuMeters",
    L"kovuKilometers",   L"kovuDecimalDegrees", L"kovuDecimeters",       L"kovuIntInches",   L"kovuIntFeet",
    L"kovuIntYards",     L"kovuIntMiles",       L"kovuIntNauticalMiles",
};
/// Time units by their codes, 0 to 10.
constexpr std::wstring_view kTimeUnitsNames[] = {
    L"kovuTimeUnitsUnknown", L"kovuTimeUnitsMilliseconds", L"kovuTimeUnitsSeconds",   L"kovuTimeUnitsMinutes",
    L"kovuTimeUnitsHours",   L"kovuTimeUnitsDays",         L"kovuTimeUnitsWeeks",     L"kovuTimeUnitsMonths",
    L"kovuTimeUnitsYears",   L"kovuTimeUnitsDecades",      L"kovuTimeUnitsCenturies",
};

bool IsWordCharacter(wchar_t c) { return std::iswalnum(c) || c == L'_'; }

/// Whether a text's first `size` characters end a whole word of it: a folder named as the start of another's name is
/// not the other's parent.
bool EndsWord(std::wstring_view text, size_t size) {
  // With text "D:\output2" and size 9, the length of "D:\output", the characters on both sides of
  // the cut are "t" and "2", so the answer is false. With "D:\output\layers" the second one is a
  // backslash, so it is true.
  return size == 0 || size >= text.size() || !IsWordCharacter(text[size - 1]) || !IsWordCharacter(text[size]);
}

// The position in the table is the code, so an entry put in or moved shifts the codes after it:
// "kovuMiles" gives 5 and "kovuMeters" gives 9.
template <size_t N>
std::optional<int32_t> CodeOf(const std::wstring_view (&names)[N], std::wstring_view name) {
  for (size_t i = 0; i < N; ++i) {
    if (EqualsNoCase(names[i], name)) return static_cast<int32_t>(i);
  }
  return std::nullopt;
}

}  // namespace

// The pointer leads into the map itself, so it holds only until LoadPropertyMap clears the map.
const std::wstring* RZServerProperties::Find(std::wstring_view name) const {
  const auto found = properties_.find(std::wstring(name));
  return found == properties_.end() ? nullptr : &found->second;
}

HRESULT RZServerProperties::Initialize(IRZServerHost* host, PropertySet* properties) {
  return Guard([&] {
    // Must precede the choice of folder, which looks up RZLayerDir in the loaded map.
    LoadPropertyMap(properties);
    if (host) {
      std::wstring map_name;
      if (host->get_MapName(&map_name) == S_OK) map_name_ = map_name;
    }
    // Here the temporary folder is taken whatever RZLayerDir says, and the comparison with the
    // output folder is left out.
    if (IsVeyrantServer(host)) {
      layer_directory_ = PathText(std::filesystem::temp_directory_path());
    } else {
      if (const std::wstring* configured = Find(L"RZLayerDir")) SetLayerDirectoryIfDirectory(*configured);
      // Still empty when RZLayerDir is absent or names no existing folder, so the host's output
      // folder serves as the second choice.
      if (layer_directory_.empty() && host) {
        std::wstring physical;
        std::wstring virtual_path;
        if (Succeeded(host->get_OutputDirectory(&physical, &virtual_path))) SetLayerDirectoryIfDirectory(physical);
      }
      if (!layer_directory_.empty() && host) CheckLayerDirectory(*host);
    }
    LogToHost(host, ServerLogLevel::kDebug, kConstructLogSource, kUsingLayerDirectoryLogCode,
              Message::UsingLayerDirectory(layer_directory_));
  });
}

void RZServerProperties::LoadPropertyMap(const PropertySet* properties) {
  properties_.clear();
  if (!properties) return;
  for (const auto& [name, value] : *properties) {
    const std::optional<std::wstring> text = value.TryString();
    // Dropping empty texts here lets Find treat an empty setting as absent. emplace keeps the
    // first of two names that differ only in case.
    if (text && !text->empty()) properties_.emplace(name, *text);
  }
}

void RZServerProperties::SetLayerDirectoryIfDirectory(std::wstring_view path) {
  std::error_code error;
  // The overload with an error code answers false for a path that cannot be examined, where the
  // other would throw; the folder chosen so far then stays.
  if (path.empty() || !std::filesystem::is_directory(ToPath(path), error)) return;
  std::wstring directory(path);
  if (directory.back() == L'\\') directory.pop_back();
  layer_directory_ = std::move(directory);
}

/// A folder for saved layers outside the output folder is used, but said.
void RZServerProperties::CheckLayerDirectory(IRZServerHost& host) const {
  std::wstring physical;
  std::wstring virtual_path;
  // Without an output folder there is nothing to compare with, so no warning is logged.
  if (Failed(host.get_OutputDirectory(&physical, &virtual_path)) || physical.empty()) return;
  if (StartsWithNoCase(layer_directory_, physical) && EndsWord(layer_directory_, physical.size())) return;
  host.Log(ServerLogLevel::kWarning, kConstructLogSource, kLayerDirectoryLogCode,
           Message::LayerDirectoryNotOutputDirectory(layer_directory_), -1);
}

HRESULT RZServerProperties::GetBooleanProperty(std::wstring_view name, bool fallback, bool* value) {
  if (!value) return E_POINTER;
  const std::wstring* text = Find(name);
  *value = text ? EqualsNoCase(*text, L"true") : fallback;
  // Any other text reads as false, which for a property such as CheckPrivilege turns a check off unawares.
  if (text && !*value && !EqualsNoCase(*text, L"false")) {
    NoteUnusableSetting(Format(
        L"The service property \"{}\" is \"{}\", which is neither true nor false, and is read as false.", name, *text));
  }
  // S_OK says that the property is present, even when its text was neither word: "yes" gives false
  // and S_OK, also where the fallback is true.
  return text ? S_OK : S_FALSE;
}

HRESULT RZServerProperties::GetDoubleProperty(std::wstring_view name, double fallback, double* value) {
  if (!value) return E_POINTER;
  *value = fallback;
  const std::wstring* text = Find(name);
  if (!text) return S_FALSE;
  // A failed conversion throws before the assignment, so the fallback written above survives.
  try {
    *value = Variant(*text).ToDouble();
    return S_OK;
  } catch (const HrException&) {
    // A distance or time limit that is no number imposes none, as a count does.
    NoteUnusableSetting(
        Format(L"The service property \"{}\" is \"{}\", which is no number, and is not used.", name, *text));
    return S_FALSE;
  }
}

// Scanning stops at the first character that is no digit, so "12.7" gives 12 and "30 min" gives
// 30. Unlike GetDoubleProperty, this returns S_OK for a present text that is no number, with the
// fallback as the value.
HRESULT RZServerProperties::GetLongProperty(std::wstring_view name, int32_t fallback, int32_t* value) {
  if (!value) return E_POINTER;
  *value = fallback;
  const std::wstring* text = Find(name);
  if (!text) return S_FALSE;
  // As "%d" scans: leading blanks and a sign, then digits; a text that starts otherwise keeps the fallback.
  int scanned = 0;
  if (std::swscanf(text->c_str(), L"%d", &scanned) == 1) {
    *value = scanned;
  } else {
    // Such a limit imposes none, which the administrator would otherwise not learn of.
    NoteUnusableSetting(
        Format(L"The service property \"{}\" is \"{}\", which is no number, and is not used.", name, *text));
  }
  return S_OK;
}

HRESULT RZServerProperties::GetStringProperty(std::wstring_view name, std::wstring_view fallback, std::wstring* value) {
  if (!value) return E_POINTER;
  if (const std::wstring* text = Find(name)) return Give(value, *text);
  *value = fallback;
  // An absent property still gives S_OK when the fallback has text; S_FALSE means that the caller
  // got an empty string.
  return fallback.empty() ? S_FALSE : S_OK;
}

// The name must match a table entry in full, apart from case: "kovumiles" gives 5, while "Miles"
// leaves the fallback and returns S_FALSE, just as an absent property does and without a note.
HRESULT RZServerProperties::GetUnitsProperty(std::wstring_view name, int32_t fallback, int32_t* value) {
  if (!value) return E_POINTER;
  *value = fallback;
  const std::wstring* text = Find(name);
  const std::optional<int32_t> code = text ? CodeOf(kLinearUnitsNames, *text) : std::nullopt;
  if (!code) return S_FALSE;
  *value = *code;
  return S_OK;
}

HRESULT RZServerProperties::GetTimeUnitsProperty(std::wstring_view name, int32_t fallback, int32_t* value) {
  if (!value) return E_POINTER;
  *value = fallback;
  const std::wstring* text = Find(name);
  // Looked up in the time table, whose codes are separate from the linear ones: 3 is
  // kovuTimeUnitsMinutes here but kovuFeet there.
  const std::optional<int32_t> code = text ? CodeOf(kTimeUnitsNames, *text) : std::nullopt;
  if (!code) return S_FALSE;
  *value = *code;
  return S_OK;
}

// A null host, an absent property and a text that does not convert to a boolean all count as no,
// which sends Initialize to the configured folder or the output folder.
bool IsVeyrantServer(IRZServerHost* host) {
  std::wstring value;
  if (!host || host->GetEnvironmentProperty(L"IsVeyrant", &value) != S_OK) return false;
  try {
    return Variant(value).ToBool();
  } catch (const HrException&) {
    return false;
  }
}

}  // namespace kovu
