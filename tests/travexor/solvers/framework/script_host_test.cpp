/*
 * Checks which paths count as a Python host, what script the host is given to run, and whose words
 * describe the error when that script fails. FailingRunner takes the place of the host and keeps
 * the script it was given, so that it can be compared.
 */
#include "travexor/solvers/framework/script_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/com/error.h"

namespace kovu {
namespace {

TEST(ScriptHost, OnlyAnExecutableNamedPythonIsAHost) {
  // A cut at the last dot fits all of these: python.exe:stream leaves python, but python.tar.gz
  // leaves python.tar and python3.11 leaves python3. Case counts.
  const std::pair<std::wstring_view, bool> cases[] = {
      {L"C:\\Tools\\python.exe", true}, {L"C:\\Tools\\python3.exe", false}, {L"C:\\Tools\\python", true},
      {L"/usr/bin/python", true},       {L"/usr/bin/python3.11", false},    {L"Python.exe", false},
      {L"pythonw.exe", false},          {L"dir/python.exe:stream", true},   {L".python", false},
      {L"python.tar.gz", false},
  };
  for (const auto& [path, host] : cases)
    EXPECT_EQ(IsPythonHostPath(path), host) << std::string(path.begin(), path.end());
}

TEST(ScriptHost, TheScriptCallsBackWithBothAddresses) {
  const std::wstring script = PythonCallableScript(4096, 1234);
  EXPECT_TRUE(script.ends_with(L"runner.execute(4096, 1234)\n"));
  EXPECT_TRUE(script.starts_with(L"import travexor\n"));
}

class FailingRunner final : public ScriptRunner {
 public:
  explicit FailingRunner(std::wstring left_description) : left_(std::move(left_description)) {}
  HRESULT Execute(std::wstring_view script) override {
    script_ = script;
    // Left behind as by a call-back that failed inside the host. An empty description makes the
    // text of LastError take its place.
    SetErrorInfo(ErrorInfo{.code = E_FAIL, .description = left_});
    return E_FAIL;
  }
  ScriptError LastError() const override { return {L"host", L"the host's own words"}; }
  std::wstring script_;

 private:
  std::wstring left_;
};

TEST(ScriptHost, AFailureKeepsTheCallBacksTextOrElseTakesTheHosts) {
  FailingRunner quiet(L"");
  EXPECT_EQ(RunPythonCallable(quiet, 1, 2), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"the host's own words");
  EXPECT_EQ(quiet.script_, PythonCallableScript(1, 2));

  FailingRunner told(L"the call-back's words");
  EXPECT_EQ(RunPythonCallable(told, 1, 2), E_FAIL);
  EXPECT_EQ(ErrorDescription(E_FAIL), L"the call-back's words");
}

}  // namespace
}  // namespace kovu
