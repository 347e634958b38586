#include "hosts/cli/console.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/com/utf8.h"
#include "platform/geoprocessing/tool_messages.h"

namespace kovu::cli {
namespace {

constexpr int64_t kBarWidth = 24;
/// So that the line fits 80 columns: one that wraps cannot be drawn over.
constexpr size_t kLongestCaption = 46;

std::atomic<TrackCancel*> interruptible = nullptr;
std::atomic<int> interrupting_signal = 0;

void OnInterrupt(int signal) {
  interrupting_signal = signal;
  if (TrackCancel* track_cancel = interruptible) track_cancel->Cancel();
}

void CancelOnInterrupt(TrackCancel* track_cancel) {
  interruptible = track_cancel;
  struct sigaction action {};
  action.sa_handler = track_cancel ? OnInterrupt : SIG_DFL;
  action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
  for (const int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

void Write(std::FILE* stream, std::wstring_view text) { std::fputs(ToUtf8(text).c_str(), stream); }

std::wstring BarOf(const StepProgressor::State& state) {
  if (!state.visible) return {};
  const int64_t steps = std::max<int64_t>(state.maximum - state.minimum, 1);
  const int64_t percent = std::clamp<int64_t>((state.position - state.minimum) * 100 / steps, 0, 100);
  return Format(L"[{:<{}}] {:>3}% {}", std::wstring(percent * kBarWidth / 100, L'#'), kBarWidth, percent,
                state.message.substr(0, kLongestCaption));
}

}  // namespace

int InterruptingSignal() { return interrupting_signal; }

void PrintResult(std::wstring_view line) { Write(stdout, Format(L"{}\n", line)); }

void PrintNote(std::wstring_view line) { Write(stderr, Format(L"{}\n", line)); }

std::wstring FormatMessage(const GPMessage& message) {
  if (message.severity == Severity::kInformative) return message.text;
  const std::wstring_view label = gp::IsError(message) ? L"ERROR" : L"WARNING";
  const bool is_numbered = std::ranges::count(gp::MessageCatalogue(), message.code, &gp::CatalogueEntry::number) > 0;
  return is_numbered ? Format(L"{} {:06}: {}", label, message.code, message.text)
                     : Format(L"{}: {}", label, message.text);
}

Console::Console() : messages_(Make<Messages>([this](const GPMessage& message) { Print(message); })) {
  const auto show = [this](const StepProgressor::State& state) { ShowProgress(state); };
  track_cancel_ = Make<TrackCancel>(isatty(STDERR_FILENO) ? Make<StepProgressor>(show) : nullptr);
  CancelOnInterrupt(track_cancel_);
}

Console::~Console() {
  CancelOnInterrupt(nullptr);
  ReplaceBar({});
}

void Console::Print(const GPMessage& message) {
  const std::lock_guard lock(mutex_);
  ReplaceBar({});
  PrintNote(FormatMessage(message));
}

void Console::ShowProgress(const StepProgressor::State& state) {
  const std::lock_guard lock(mutex_);
  ReplaceBar(BarOf(state));
}

void Console::ReplaceBar(std::wstring bar) {
  if (bar == bar_) return;
  bar_ = std::move(bar);
  Write(stderr, L"\r\x1b[K" + bar_);
}

}  // namespace kovu::cli
