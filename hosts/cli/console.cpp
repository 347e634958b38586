/*
 * Writes results to standard output, and notes, messages and a progress bar to standard error,
 * escaping control characters on the way. Messages and progress reports share one mutex and the
 * text of the bar last drawn: a message erases the bar, and the next visible progress state draws
 * it again.
 */
#include "hosts/cli/console.h"

#include <unistd.h>

#include <cstdio>

#include "platform/com/utf8.h"
#include "platform/geoprocessing/tool_messages.h"

namespace kovu::cli {
namespace {

constexpr int64_t kBarWidth = 24;
/// So that the line fits 80 columns: one that wraps cannot be drawn over.
constexpr size_t kLongestCaption = 46;

void Write(std::FILE* stream, std::wstring_view text) { std::fputs(ToUtf8(Printable(text, true)).c_str(), stream); }

std::wstring BarOf(const StepProgressor::State& state) {
  if (!state.visible) return {};
  // An empty range counts as one step, so that nothing divides by zero. Position 3 of 0 to 8 gives
  // 37 percent, and 37 * 24 / 100 gives 8 marks.
  const int64_t steps = std::max<int64_t>(state.maximum - state.minimum, 1);
  const int64_t percent = std::clamp<int64_t>((state.position - state.minimum) * 100 / steps, 0, 100);
  return Format(L"[{:<{}}] {:>3}% {}", std::wstring(percent * kBarWidth / 100, L'#'), kBarWidth, percent,
                state.message.substr(0, kLongestCaption));
}

}  // namespace

bool IsControlCharacter(wchar_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }

std::wstring Printable(std::wstring_view text, bool keep_line_breaks) {
  std::wstring shown;
  shown.reserve(text.size());
  for (const wchar_t c : text) {
    // A carriage return is escaped even when line breaks stay, since it would let text overwrite
    // its own line.
    if (!IsControlCharacter(c) || (keep_line_breaks && (c == L'\n' || c == L'\t'))) {
      shown += c;
    } else if (c == L'\n') {
      shown += L"\\n";
    } else if (c == L'\r') {
      shown += L"\\r";
    } else if (c == L'\t') {
      shown += L"\\t";
    } else {
      shown += Format(L"\\u{:04X}", static_cast<unsigned>(c));
    }
  }
  return shown;
}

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
  stop_on_signal_.emplace(*track_cancel_);
}

Console::~Console() {
  // Signals let go of the TrackCancel first, while it still exists.
  stop_on_signal_.reset();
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

// Takes no lock itself: Print and ShowProgress call it with mutex_ held, and locking that again
// would deadlock.
void Console::ReplaceBar(std::wstring bar) {
  // Without a terminal bar_ stays empty, so no erase sequence reaches a redirected stream.
  if (bar == bar_) return;
  bar_ = std::move(bar);
  std::fputs(("\r\x1b[K" + ToUtf8(Printable(bar_, false))).c_str(), stderr);
}

}  // namespace kovu::cli
