#pragma once

#include <mutex>
#include <string>

#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"

namespace kovu::cli {

/// Write a line: a result to standard output, anything else to standard error.
void PrintResult(std::wstring_view line);
void PrintNote(std::wstring_view line);

/// The signal that asked a run to stop, or 0.
int InterruptingSignal();

/// "ERROR 000732: ...". Only the numbers of the tool catalogue are shown.
std::wstring FormatMessage(const GPMessage& message);

/// The user's end of a run, while it lives: prints the messages as they come, shows a progress bar if standard error
/// is a terminal, and turns Ctrl-C into a request to stop. A second Ctrl-C ends the program at once.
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
};

}  // namespace kovu::cli
