#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace kovu {

/// What a script host says of its last failure.
struct ScriptError {
  std::wstring source;
  std::wstring description;
};

/// An embedded Python host that runs a script text on the calling thread.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  virtual HRESULT Execute(std::wstring_view script) = 0;
  virtual ScriptError LastError() const = 0;
};

/// Whether this process is a Python interpreter itself: its executable's name without extension is exactly "python".
/// It is worked out once.
bool IsHostedInPython();
/// The rule for one path: "python" and "python.exe" are hosts; "python3", "Python" and "pythonw.exe" are not.
bool IsPythonHostPath(std::wstring_view executable);

/// The script that calls `callback(argument)` back from inside the host, through the package travexor. Both are
/// addresses, valid only while RunPythonCallable runs.
std::wstring PythonCallableScript(uint64_t callback, uint64_t argument);

/// Runs the call-back inside the host and answers its code. A failure leaves error info on the thread: the one that
/// the call-back set, or else the host's own account.
HRESULT RunPythonCallable(ScriptRunner& runner, uint64_t callback, uint64_t argument);

}  // namespace kovu
