#pragma once

#include <functional>
#include <ostream>

#include "platform/com/utf8.h"
#include "platform/geoprocessing/factories.h"
#include "platform/geoprocessing/runner.h"
#include "platform/store/write_faults.h"

namespace kovu::test {

/// How a tool ran in this process.
struct ToolOutcome : gp::RunResult {
  std::vector<GPMessage> messages;

  /// The codes of the messages of one severity, in order.
  std::vector<int32_t> Codes(Severity severity = Severity::kError) const {
    std::vector<int32_t> codes;
    for (const GPMessage& message : messages) {
      if (message.severity == severity) codes.push_back(message.code);
    }
    return codes;
  }

  /// All the messages, a line each.
  std::string Log() const {
    std::string log;
    for (const GPMessage& message : messages) log += ToUtf8(message.text) + "\n";
    return log;
  }

  std::wstring Text(std::wstring_view parameter) const { return parameters.Find(parameter)->Text(); }
};

inline ToolOutcome RunTool(gp::Tool& tool, const std::vector<gp::Argument>& arguments, gp::Environment& environment,
                           Ref<TrackCancel> track_cancel = Make<TrackCancel>()) {
  const Ref<Messages> messages = Make<Messages>();
  gp::Execution run{environment, *messages, *track_cancel};
  gp::RunResult result = gp::RunTool(tool, arguments, run);
  return {std::move(result), messages->All()};
}

/// A tool of the module, which the test must link.
inline ToolOutcome RunTool(std::wstring_view name, const std::vector<gp::Argument>& arguments,
                           gp::Environment& environment) {
  return RunTool(*Require<gp::Tool>(gp::FindTool(name)), arguments, environment);
}

/// A run with the store's `fail_at`-th write failing, and whether a write failed: none did where the run makes fewer.
struct FailedWriteRun {
  ToolOutcome outcome;
  bool failed = false;
};

inline FailedWriteRun RunFailingWrite(int64_t fail_at, const std::function<ToolOutcome()>& run) {
  const WriteFaults fault(fail_at);
  ToolOutcome outcome = run();
  return {std::move(outcome), fault.Failed()};
}

}  // namespace kovu::test
