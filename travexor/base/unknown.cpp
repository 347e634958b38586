/*
 * Keeps the module's live-object count and turns an object's class record into its IDs and its
 * error source. Failures that come through Guard or a SetError with a text end in Sign, which
 * completes the thread's error info. An object without a class record reports no IDs and, by
 * default, no source.
 */
#include "travexor/base/unknown.h"

#include "platform/framework/text.h"

namespace kovu {

std::atomic<int32_t>& ModuleObjectCount() {
  static std::atomic<int32_t> count = 0;
  return count;
}

Unknown::Unknown() { ++ModuleObjectCount(); }
// A copy is one more live object and has to count itself, since its destructor will subtract one.
Unknown::Unknown(const Unknown& other) : IUnknown(), Object(other) { ++ModuleObjectCount(); }
Unknown::~Unknown() { --ModuleObjectCount(); }

HRESULT Unknown::get_ClassID(Guid* class_id) {
  return Class() && !Class()->id.IsNull() ? Give(class_id, Class()->id) : E_FAIL;
}

HRESULT Unknown::get_ProgID(std::wstring* prog_id) {
  if (!Class() || Class()->id.IsNull()) return E_FAIL;
  const std::optional<std::wstring> found = ProgIdFromClassId(Class()->id);
  return found ? Give(prog_id, *found) : REGDB_E_CLASSNOTREG;
}

void* Unknown::FindInterface(const Guid& iid) {
  if (iid == IClassID::kIid) return static_cast<IClassID*>(this);
  // Support is denied here when there is no source, which is why InterfaceSupportsErrorInfo can
  // answer S_OK for each interface.
  if (iid == ISupportErrorInfo::kIid && !GetErrorSource().empty()) return static_cast<ISupportErrorInfo*>(this);
  return Object::FindInterface(iid);
}

HRESULT Unknown::SetError(HRESULT code, std::wstring_view description, const Guid& iid) const {
  if (description.empty()) return code;
  SetErrorInfo(ErrorInfo{.code = code, .description = std::wstring(description), .interface_id = iid});
  return Sign(code);
}

// The quotes are part of the source and of the help file's name.
std::wstring Unknown::GetErrorSource() const {
  if (!Class() || Class()->error_source == ErrorSource::kNone) return {};
  return Format(L"\"{}.{}\"", kProgIdPrefix, Class()->name);
}

std::wstring Unknown::GetHelpFile() const {
  if (!Class() || Class()->error_source == ErrorSource::kNone) return {};
  return Class()->error_source == ErrorSource::kNameAndHelp ? L"\"Travexor.hlp\"" : L"\"\"";
}

// The innermost object that saw the failure stays its source.
HRESULT Unknown::Sign(HRESULT code) const {
  std::optional<ErrorInfo> info = GetErrorInfo();
  // Info left by a failure with another code does not belong to this one, so it is set again
  // unsigned.
  if (info && info->code == code && info->source.empty()) {
    info->source = GetErrorSource();
    info->help_file = GetHelpFile();
  }
  SetErrorInfo(std::move(info));
  return code;
}

}  // namespace kovu
