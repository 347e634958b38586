#include "hosts/cli/network_commands.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "hosts/cli/console.h"
#include "hosts/cli/interrupt.h"
#include "platform/com/calls.h"
#include "platform/com/class_registry.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/gp_utilities.h"

namespace kovu::cli {
namespace {

/// The text as one word of a shell, so that a command shown with it can be pasted into bash as it stands. A control
/// character, which the console would show as an escape that the shell reads otherwise, and which a terminal may change
/// as it is pasted, is written as an escape of bash's $'…' quotes, by the bytes of its UTF-8.
std::wstring ShellWord(std::wstring_view text) {
  if (std::ranges::any_of(text, IsControlCharacter)) {
    std::wstring word = L"$'";
    for (const wchar_t c : text) {
      if (c == L'\\' || c == L'\'') {
        word += {L'\\', c};
      } else if (c == L'\n' || c == L'\t' || c == L'\r') {
        word += c == L'\n' ? L"\\n" : c == L'\t' ? L"\\t" : L"\\r";
      } else if (IsControlCharacter(c)) {
        for (const unsigned char byte : ToUtf8({&c, 1})) word += Format(L"\\x{:02X}", byte);
      } else {
        word += c;
      }
    }
    return word + L"'";
  }
  constexpr std::wstring_view kPlain = L"_./:=@%+,-";
  const bool is_plain = !text.empty() && std::ranges::all_of(text, [&](wchar_t c) {
    return c >= 0x80 || (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') ||
           kPlain.find(c) != std::wstring_view::npos;
  });
  return is_plain ? std::wstring(text) : L"'" + ReplaceAll(text, L"'", L"'\\''") + L"'";
}

}  // namespace

ExitStatus GenerateHierarchy(const Invocation& invocation) {
  constexpr std::wstring_view kUsage = L"Usage: travexor generate-hierarchy NETWORK";
  if (invocation.arguments.size() != 1 || !invocation.arguments[0].name.empty()) throw WrongCall(kUsage);
  const std::wstring& path = invocation.arguments[0].text;
  // The generation goes on without a folder for its log, as where the folder for temporary files cannot be used; its
  // steps are then lost, and no file is named for them.
  std::filesystem::path log;
  (void)Guard([&] { log = LogFilePath({}, std::to_wstring(getpid()) + L"_HierarchyGenerationLog.txt"); });
  const auto name_log = [&log] {
    if (std::error_code unreadable; !log.empty() && std::filesystem::exists(log, unreadable)) {
      PrintNote(Format(L"The steps of the generation are in {}.", PathText(log)));
    }
  };
  // The generation cannot be asked to stop: a signal ends it where it is (its values are written only at its end),
  // once it has said so as a cancelled tool does.
  const EndOnSignal end_on_signal([&name_log] {
    name_log();
    PrintNote(FormatMessage({Severity::kAbort, E_ABORT, L"Cancelled function"}));
  });
  const Ref<NetworkDataset> network = OpenNetworkDataset(path);
  const HRESULT result = Create<IGPRZUtilitiesImpl>(CLSID_GPRZUtilities)->GenerateHierarchy(network);
  name_log();
  Check(result);
  PrintResult(Format(L"The hierarchy of {} is generated. Build the network to use it:\n  travexor BuildNetwork {}",
                     Printable(path, false), ShellWord(path)));
  return ExitStatus::kSuccess;
}

}  // namespace kovu::cli
