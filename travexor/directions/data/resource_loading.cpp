/*
 * Locates the strings file under the resource folder and parses it once into a holder, which then
 * hands out the same object by reference. A file that is missing, cannot be opened or cannot be
 * parsed ends in an HrException, whose text is first added to the messages when the caller passed
 * some.
 */
#include "travexor/directions/data/resource_loading.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/framework/ui_locale.h"
#include "travexor/directions/data/issues.h"

namespace kovu::DirectionsX {
namespace {

[[noreturn]] void Fail(const directions_messages::coded_issue& issue, HRESULT code, Messages* messages) {
  const std::wstring text = DirectionsErrorText(issue);
  if (messages) messages->AddError(code, text);
  throw HrException(code, text);
}

}  // namespace

std::filesystem::path DirectionsResourcePath() { return ResourceFolder() / "Directions" / "Strings.bin"; }

std::wstring InterfaceLanguage() {
  return Format(L"{}-{}", KOVULocale::GetUILangIDString(), KOVULocale::GetUICountryIDString());
}

const directions_resources& DirectionsResourceHolder::LoadDirectionsResources(Messages* messages) {
  if (loaded_) return resources_;
  auto file = std::make_unique<std::ifstream>(path_, std::ios::binary);
  if (!file->is_open()) {
    // Copied at once, because later library calls, such as the existence check, may overwrite
    // errno.
    const int reason = errno;
    // With this argument a failed existence check returns false instead of throwing, so it counts
    // as not found.
    std::error_code unknown;
    // A file that is there but cannot be opened, as when the process has too many open, says why.
    if (std::filesystem::exists(path_, unknown)) {
      const std::wstring text =
          Format(L"Cannot read \"{}\": {}.", PathText(path_), FromUtf8(std::generic_category().message(reason)));
      if (messages) messages->AddError(E_FAIL, text);
      throw HrException(E_FAIL, text);
    }
    constexpr error_code kNotFound = error_code::resource_file_not_found;
    Fail({kNotFound, PathText(path_)}, DirectionsErrorHResult(kNotFound), messages);
  }
  try {
    resources_.ReadDirectionsResourceFile(std::move(file));
  } catch (const code_exception& error) {
    // Without messages the exception carries plain E_FAIL in place of the HRESULT that belongs to
    // the code.
    Fail({error.code()}, messages ? DirectionsErrorHResult(error.code()) : E_FAIL, messages);
  }
  // Set only after a complete read, so a failure above leaves the holder unloaded.
  loaded_ = true;
  return resources_;
}

}  // namespace kovu::DirectionsX
