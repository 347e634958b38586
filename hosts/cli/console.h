#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "hosts/cli/interrupt.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"

namespace kovu::cli {

/// A character that Printable escapes: a C0 or C1 control, DEL, or a line or paragraph separator.
bool IsControlCharacter(wchar_t c);

/// The text with its control characters escaped ("\\n", "\\u001B"), so that a value cannot start a line of its own or
/// command the terminal. Line breaks and tabs stay if asked.
std::wstring Printable(std::wstring_view text, bool keep_line_breaks);

/// Write a line: a result to standard output, anything else to standard error. Control characters other than line
/// breaks and tabs are escaped; a value inside the line goes through Printable first.
void PrintResult(std::wstring_view line);
void PrintNote(std::wstring_view line);

/// "ERROR 000732: ...". Only the numbers of the tool catalogue are shown.
std::wstring FormatMessage(const GPMessage& message);

/// The user's end of a run, while it lives: prints the messages as they come, shows a progress bar if standard error
/// is a terminal, and turns Ctrl-C or SIGTERM into a request to stop (see StopOnSignal).
class Console {
 public:
  Console();
  Console(const Console&) = delete;
  ~Console();

  Messages& GetMessages() const { return *messages_; }
  TrackCancel& GetTrackCancel() const { return *track_cancel_; }

 private:
  void Print(const GPMessage& message);
  void ShowProgress(const StepProgressor::State& state);
  void ReplaceBar(std::wstring bar);

  std::mutex mutex_;
  /// What the last line of the terminal shows.
  std::wstring bar_;
  Ref<Messages> messages_;
  Ref<TrackCancel> track_cancel_;
  std::optional<StopOnSignal> stop_on_signal_;
};

}  // namespace kovu::cli
