/*
 * Tells whether the process is itself a Python interpreter, and runs a native call-back inside an
 * embedded host by means of a short generated script. The outcome of a run is a result code plus
 * error info on the thread, cleared before the script starts and filled in after a failure.
 */
#include "travexor/solvers/framework/script_host.h"

#include <fmt/xchar.h>
#include <unistd.h>

#include <climits>

#include "platform/com/error.h"
#include "platform/com/utf8.h"

namespace kovu {

bool IsPythonHostPath(std::wstring_view executable) {
  // Without a separator the search gives npos, and adding 1 wraps it to 0, so the whole text is
  // the name.
  std::wstring_view name = executable.substr(executable.find_last_of(L"\\/") + 1);
  name = name.substr(0, name.find(L':'));  // an alternate stream ends the name
  if (name != L"." && name != L"..") {
    const size_t dot = name.rfind(L'.');
    // Only the last extension goes: "python3.11" becomes "python3" and is no host. A leading dot
    // starts no extension, so ".python" stays whole.
    if (dot != std::wstring_view::npos && dot > 0) name = name.substr(0, dot);
  }
  return name == L"python";
}

bool IsHostedInPython() {
  static const bool hosted = [] {
    try {
      char path[PATH_MAX];
      const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
      // readlink adds no terminating zero, so the text is bounded by the returned length. A
      // failure gives -1 and counts as not hosted.
      return length > 0 && IsPythonHostPath(FromUtf8(std::string_view(path, static_cast<size_t>(length))));
    } catch (const std::exception&) {
      return false;
    }
  }();
  return hosted;
}

std::wstring PythonCallableScript(uint64_t callback, uint64_t argument) {
  return fmt::format(L"import travexor\nrunner = travexor.RZCallable()\nrunner.execute({}, {})\n", callback, argument);
}

HRESULT RunPythonCallable(ScriptRunner& runner, uint64_t callback, uint64_t argument) {
  std::wstring script;
  try {
    script = PythonCallableScript(callback, argument);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Clears what an earlier call left, which would otherwise pass for the cause of this failure.
  SetErrorInfo(std::nullopt);
  const HRESULT code = runner.Execute(script);
  if (Succeeded(code)) return code;
  std::optional<ErrorInfo> info = GetErrorInfo();
  if (!info || info->description.empty()) {
    const ScriptError error = runner.LastError();
    info = ErrorInfo{.code = code, .description = error.description, .source = error.source};
  }
  SetErrorInfo(std::move(info));
  return code;
}

}  // namespace kovu
