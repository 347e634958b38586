#include "hosts/cli/tool_help.h"

#include "platform/com/class_registry.h"

namespace kovu::cli {
namespace {

constexpr Keyword<gp::Usage> kUsageWords[] = {
    {L"required", gp::kRequired},
    {L"optional", gp::kOptional},
    {L"required output", gp::kRequiredOutput},
    {L"optional output", gp::kOptionalOutput},
    {L"set by the tool", gp::kDerived},
};

/// A required value that has a default, or that the tool works out, is still given by position, but may be named or
/// left out like an optional one.
std::wstring_view UsageWord(const gp::Parameter& parameter) {
  const bool may_be_left_out =
      parameter.usage == gp::kRequired && (!parameter.Text().empty() || !parameter.note.empty());
  return may_be_left_out ? L"required, or left out" : KeywordOf(kUsageWords, parameter.usage);
}

std::wstring DescribeParameter(const gp::Parameter& parameter) {
  std::wstring text = Format(L"  {}\n      {} ({}, {})", parameter.name, parameter.DisplayName(),
                             parameter.type->DisplayName(), UsageWord(parameter));
  if (parameter.usage == gp::kDerived) return text;
  if (!parameter.domain.keywords.empty()) text += L"\n      keywords: " + Join(parameter.domain.keywords, L" | ");
  if (!parameter.Text().empty()) text += L"\n      default: " + parameter.Text();
  if (!parameter.note.empty()) text += Format(L"\n      {}", parameter.note);
  return text;
}

}  // namespace

std::wstring DescribeTools() {
  std::vector<gp::GPName> tools = gp::AllTools();
  std::ranges::sort(tools, {}, [](const gp::GPName& tool) { return std::pair(tool.category, tool.name); });
  size_t width = 0;
  for (const gp::GPName& tool : tools) width = std::max(width, tool.name.size());

  std::vector<std::wstring> lines;
  std::wstring_view toolset;
  for (const gp::GPName& tool : tools) {
    if (std::exchange(toolset, tool.category) != tool.category) lines.emplace_back(toolset);
    lines.push_back(Format(L"  {:<{}}  {}", tool.name, width, Trim(tool.description)));
  }
  return Join(lines, L"\n");
}

std::wstring DescribeTool(const gp::GPName& tool) {
  std::wstring call = Format(L"travexor {}", tool.name);
  std::vector<std::wstring> entries;
  bool has_options = false;
  for (const gp::Parameter& parameter : Create<gp::Tool>(tool.class_id)->ParameterInfo()) {
    if (parameter.IsRequired()) call += Format(L" {}", parameter.name);
    has_options |= !parameter.IsRequired() && parameter.usage != gp::kDerived;
    entries.push_back(DescribeParameter(parameter));
  }
  return Format(L"{}\n\nUsage: {}{}\n\n{}", Trim(tool.description), call, has_options ? L" [name=value]..." : L"",
                Join(entries, L"\n"));
}

}  // namespace kovu::cli
