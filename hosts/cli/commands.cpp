/*
 * Runs one command line from parsing to exit status. RunCommandLine passes it through RunCommand
 * to Dispatch, which looks for the name among the program's own commands and then among the
 * geoprocessing tools. Failures travel as exceptions up to RunCommand, which turns a WrongCall
 * into a note and anything else into a reported failure, each with its own status. The usage text,
 * the help and the suggestions for misspelt names draw on the same table of commands that Dispatch
 * searches, so a new entry there shows up in all of them.
 */
#include "hosts/cli/commands.h"

#include <cstdio>

#include "hosts/cli/console.h"
#include "hosts/cli/layer_commands.h"
#include "hosts/cli/network_commands.h"
#include "hosts/cli/tool_command.h"
#include "hosts/cli/tool_help.h"
#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/framework/lock_wait.h"
#include "platform/geoprocessing/factories.h"
#include "platform/geoprocessing/nearest_words.h"

namespace kovu::cli {
namespace {

/// One of the program's own commands. It may throw WrongCall, or any other failure.
struct Command {
  // Compared exactly, case included, unlike the name of a tool.
  std::wstring_view name;
  std::wstring_view arguments;
  // Later lines are indented by six spaces to fit the usage text; DescribeCommand takes the indent
  // out again.
  std::wstring_view summary;
  ExitStatus (*run)(const Invocation& invocation);
  /// What "travexor help COMMAND" adds to the summary.
  std::wstring_view details = {};
};

// Declared ahead because the table needs their addresses, and Help in turn reads the table.
ExitStatus ListTools(const Invocation& invocation);
ExitStatus Help(const Invocation& invocation);

constexpr Command kCommands[] = {
    {L"tools", L"", L"List the tools by toolset.", ListTools},
    {L"help", L"TOOL", L"Show the parameters of a tool.", Help},
    {L"export", L"LAYER/SUBLAYER [FILE]",
     L"Write the rows as CSV, to the standard output or a FILE.csv; as GeoJSON into a FILE.geojson; or into a\n"
     L"      table of a FILE.gpkg, in the outputCoordinateSystem if that is set.",
     Export,
     L"A sublayer is named as the layer shows it, such as Trip/Routes or \"Trip/Direction Points\"; \"travexor export\n"
     L"Trip\" lists them. CSV has no shapes; GeoJSON is always in WGS 84. A GeoPackage gets a table named after the\n"
     L"sublayer, without spaces, and keeps its other tables; a table of that name is replaced. Another extension is\n"
     L"refused. Example:\n\n"
     L"  travexor --env outputCoordinateSystem=EPSG:2056 export Trip/Routes trip.gpkg"},
    {L"draw", L"LAYER FILE.png|FILE.svg", L"Draw the layer over the streets of its network.", Draw,
     L"The picture shows the layer's features with their symbols, over the streets of its network when that can be\n"
     L"opened, and takes the layer's name as its title. A file that exists is replaced. Example:\n\n"
     L"  travexor draw Trip trip.png"},
    {L"generate-hierarchy", L"NETWORK",
     L"Give every edge a hierarchy level and connected part, and beacon costs, in fields of the edge sources.",
     GenerateHierarchy,
     L"Adds the fields Kovu_Hier, Kovu_HF and Kovu_SubgraphID to each edge source, and for networks with a point "
     L"class\n"
     L"whose name holds \"Beacons\", or with parts of 4,000 junctions or more, the travel costs to each beacon. The\n"
     L"network's hierarchy attribute then reads Kovu_Hier, with the levels 2, 4 and 5, and every travel mode uses it.\n"
     L"The network must be built and in a file database, and is to be built again afterwards. Example:\n\n"
     L"  travexor generate-hierarchy region.lms/main/Streets_ND\n"
     L"  travexor BuildNetwork region.lms/main/Streets_ND"},
};

std::wstring Usage() {
  std::wstring usage =
      L"Usage: travexor [--project DIR] [--overwrite] [--env NAME=VALUE]... TOOL name=value...\n\n"
      L"Runs a tool. Required values may also be given by position.\n\n"
      L"  --project DIR     The folder that keeps the layers; the current one unless given.\n"
      L"  --overwrite       Replace outputs that exist.\n"
      L"  --version         Show the version of the program.\n";
  usage += Format(L"  --env NAME=VALUE  Set one of {}.\n", Join(gp::kSettingNames, L", "));
  for (const Command& command : kCommands) {
    // Trim drops the space that is left after the name of a command without arguments, such as
    // "tools".
    usage +=
        Format(L"\n  travexor {}\n      {}", Trim(Format(L"{} {}", command.name, command.arguments)), command.summary);
  }
  return usage;
}

// Names match whatever their case. Those passed over are collected on the way, so known holds
// every tool by the time a suggestion is needed.
gp::GPName ToolNamed(std::wstring_view name) {
  std::vector<std::wstring> known;
  for (const gp::GPName& tool : gp::AllTools()) {
    if (EqualsNoCase(tool.name, name)) return tool;
    known.emplace_back(tool.name);
  }
  for (const Command& command : kCommands) known.emplace_back(command.name);
  // Only the part before an equals sign is shown: "stops=Trip" is reported as "stops". Without
  // one, find returns npos and substr keeps the whole name.
  const std::wstring shown(name.substr(0, name.find(L'=')));
  throw WrongCall(
      Format(L"There is no tool \"{}\".{} \"travexor tools\" lists them.", shown, gp::DidYouMean(shown, known)));
}

ExitStatus ListTools(const Invocation& invocation) {
  if (!invocation.arguments.empty()) throw WrongCall(L"\"tools\" takes no arguments.");
  PrintResult(DescribeTools());
  return ExitStatus::kSuccess;
}

std::wstring DescribeCommand(const Command& command) {
  // "tools" and "help" have no details of their own, so asking about them shows the whole usage.
  if (command.details.empty()) return Usage();
  return Format(L"Usage: travexor {} {}\n\n{}\n\n{}", command.name, command.arguments,
                ReplaceAll(command.summary, L"\n      ", L"\n"), command.details);
}

ExitStatus Help(const Invocation& invocation) {
  // Without an argument the topic is "help" itself, which leads to the whole usage. Further
  // arguments are not read.
  const std::wstring topic = invocation.arguments.empty() ? L"help" : invocation.arguments.front().text;
  const auto command = std::ranges::find(kCommands, topic, &Command::name);
  PrintResult(command != std::end(kCommands) ? DescribeCommand(*command) : DescribeTool(ToolNamed(topic)));
  return ExitStatus::kSuccess;
}

ExitStatus Dispatch(const Invocation& invocation) {
  // A misspelt setting is a wrong call also where the command reads none, as "tools", "help" and "--version" do.
  (void)MakeEnvironment(invocation);
  // Comes before the test for a missing command, so that --version works alone.
  if (invocation.wants_version) {
    PrintResult(L"travexor " TRAVEXOR_VERSION);
    return ExitStatus::kSuccess;
  }
  if (invocation.command.empty()) throw WrongCall(L"No tool was named.\n\n" + Usage());
  // Searched before the tools, so a command takes precedence over a tool of the same name.
  for (const Command& command : kCommands) {
    if (command.name == invocation.command) return command.run(invocation);
  }
  return RunToolCommand(ToolNamed(invocation.command), invocation);
}

ExitStatus RunCommand(int argc, const char* const* argv) {
  try {
    // Parsing is inside the try too, so a WrongCall from it is handled like one from a command.
    return Dispatch(ParseCommandLine(argc, argv));
  } catch (const WrongCall& refusal) {
    PrintNote(L"travexor: " + refusal.GetErrorDescription());
    return ExitStatus::kWrongCall;
  } catch (...) {
    const Console console;
    // The exception is still being handled here, which HResultFromCurrentException depends on, so
    // the call has to stay within this block.
    gp::ReportFailure(HrException(HResultFromCurrentException()), console.GetMessages());
    return ExitStatus::kFailed;
  }
}

}  // namespace

ExitStatus RunCommandLine(int argc, const char* const* argv) {
  // Set before any command runs, as the command may have to wait for a database.
  SetLockWaitNotice([](const std::filesystem::path& database) {
    PrintNote(Format(L"Waiting for another command to finish with \"{}\".", PathText(database)));
  });
  const ExitStatus status = RunCommand(argc, argv);
  // What a command prints is part of what it does: a script would go on without the values that standard output did
  // not take, as on a full disk.
  if (status == ExitStatus::kSuccess && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
    // fflush reports what fails now, ferror what failed in an earlier write. A command that has
    // already failed skips this and keeps its own status.
    const Console console;
    gp::ReportFailure(HrException(E_FAIL, L"The results cannot be written to the standard output."),
                      console.GetMessages());
    return ExitStatus::kFailed;
  }
  return status;
}

}  // namespace kovu::cli
