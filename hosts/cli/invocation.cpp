#include "hosts/cli/invocation.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>

#include "platform/com/utf8.h"
#include "platform/geoprocessing/nearest_words.h"

namespace kovu::cli {
namespace {

/// "name=value", or else a value alone; so "./a=b.xml" is a path.
gp::Argument ToArgument(const std::string& word) {
  const std::wstring text = FromUtf8(word);
  const auto name_end = std::ranges::find_if_not(text, [](wchar_t c) { return iswalnum(c) || c == L'_'; });
  if (name_end == text.begin() || name_end == text.end() || *name_end != L'=') return {L"", text};
  return {{text.begin(), name_end}, {name_end + 1, text.end()}};
}

/// A word with a single dash is not repeated, since it may be a password.
[[noreturn]] void RefuseOption(const std::string& word) {
  if (!word.starts_with("--")) throw WrongCall(L"A value that begins with \"-\" must be given as name=value.");
  const std::wstring option = FromUtf8(word.substr(0, word.find('=')));
  throw WrongCall(Format(L"There is no option {}.{}", option,
                         gp::DidYouMean(option, {L"--project", L"--overwrite", L"--env", L"--help", L"--version"})));
}

/// Names a word that is not UTF-8 by its name, or else by its place, and never repeats it, since it may be a password.
void RefuseWordsNotUtf8(int argc, const char* const* argv) {
  for (int place = 1; place < argc; ++place) {
    const std::string_view word = argv[place];
    if (ToUtf8(FromUtf8(word)) == word) continue;
    // A name is ASCII, as ToArgument and the options read it: "name=value" or "--option=value".
    const std::string_view named = word.substr(word.starts_with("--") ? 2 : 0);
    const auto name_end =
        std::ranges::find_if_not(named, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
    if (name_end != named.begin() && name_end != named.end() && *name_end == '=') {
      throw WrongCall(Format(L"The value of {} is not UTF-8, as names and values must be.",
                             FromUtf8(word.substr(0, word.find('=')))));
    }
    throw WrongCall(Format(L"Word {} of the command is not UTF-8, as names and values must be.", place));
  }
}

/// The parser would take "--project=" for "--project" and the word after it for the value, as in "--project=$DIR"
/// with DIR unset: the tool's name would become the folder and the next word the tool. It would take "--overwrite="
/// for "--overwrite", so that "--overwrite=$REPLACE" with REPLACE unset would replace the layers and tables that its
/// outputs are named like.
void RefuseEmptyValues(int argc, const char* const* argv) {
  for (int place = 1; place < argc; ++place) {
    const std::string_view word = argv[place];
    if (word == "--project=" || word == "--env=" || word == "--overwrite=")
      throw WrongCall(Format(L"{} has no value.", FromUtf8(word)));
  }
}

}  // namespace

Invocation ParseCommandLine(int argc, const char* const* argv) {
  RefuseWordsNotUtf8(argc, argv);
  RefuseEmptyValues(argc, argv);
  Invocation invocation;
  std::string project = ".";
  std::vector<std::string> settings;
  bool wants_help = false;

  CLI::App app;
  app.set_help_flag();
  app.allow_extras();
  app.add_flag("-h,--help", wants_help);
  app.add_option("--project", project);
  app.add_flag("--overwrite", invocation.overwrite);
  app.add_flag("--version", invocation.wants_version);
  app.add_option("--env", settings)->allow_extra_args(false);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    throw WrongCall(FromUtf8(error.what()));
  }
  std::vector<std::string> words = app.remaining();
  for (const std::string& word : words) {
    if (word.starts_with('-')) RefuseOption(word);
  }

  // An empty folder would leave the layers of the command nowhere, as "--project "$DIR"" with DIR unset.
  if (project.empty()) throw WrongCall(L"--project has no value.");
  invocation.project = project;
  std::ranges::transform(settings, std::back_inserter(invocation.settings), ToArgument);
  // The version alone is shown: a tool given with it would not run, and the command would still succeed.
  if (invocation.wants_version && !words.empty())
    throw WrongCall(L"--version takes no tool, command or value: it shows the version alone.");
  if (wants_help) words.insert(words.begin(), "help");
  if (words.empty()) return invocation;
  invocation.command = FromUtf8(words.front());
  std::transform(words.begin() + 1, words.end(), std::back_inserter(invocation.arguments), ToArgument);
  return invocation;
}

gp::Environment MakeEnvironment(const Invocation& invocation) {
  gp::Environment environment(invocation.project);
  environment.overwrite_outputs = invocation.overwrite;
  for (const auto& [name, text] : invocation.settings) {
    if (name.empty()) throw WrongCall(L"--env takes NAME=VALUE.");
    try {
      environment.SetSetting(name, text);
    } catch (const HrException& refusal) {
      throw WrongCall(refusal.GetErrorDescription());
    }
  }
  return environment;
}

}  // namespace kovu::cli
