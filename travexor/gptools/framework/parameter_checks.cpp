/*
 * Checks that tools share while they validate, with the list parsing and error wording these rest
 * on. A list arrives as a multi-value or as text parted by ";", and its entries are cleaned before
 * they are compared with a parameter's choices. The list and network checks set their error on the
 * parameter and answer with a bool, while the layer name and restriction checks return a message,
 * blank when there is nothing to say, that the caller must report itself, for example through
 * ReportOnParameter.
 */
#include "travexor/gptools/framework/parameter_checks.h"

#include <algorithm>

#include "platform/cartography/map.h"
#include "platform/framework/delimited_list.h"
#include "platform/geoprocessing/list_values.h"
#include "platform/geoprocessing/nearest_words.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/schema/words.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

/// As they were written.
std::vector<std::wstring> EntriesOf(const gp::Parameter& parameter) {
  return Is<gp::MultiValue>(parameter.value) ? parameter.List() : DelimitedList(parameter.Text(), L";");
}

std::vector<std::wstring> Cleaned(std::vector<std::wstring> entries) {
  for (std::wstring& entry : entries) entry = CleanListEntry(entry);
  return entries;
}

}  // namespace

void NamingParameter(const gp::Parameter& parameter, const std::function<void()>& step) {
  try {
    step();
  } catch (const gp::ToolError& refusal) {
    GPMessage named = refusal.GetMessage();
    named.text = Format(L"{}: {}", parameter.name, named.text);
    throw gp::ToolError(std::move(named), refusal.Code());
  } catch (const HrException& refusal) {
    // A cancel must keep its code and text, so it is rethrown before the name is put in front.
    if (refusal.Code() == E_ABORT) throw;
    throw HrException(refusal.Code(), Format(L"{}: {}", parameter.name, refusal.GetErrorDescription()));
  }
}

void ReportOnParameter(const GPMessage& message, gp::Parameter& parameter, Messages* messages) {
  if (messages) {
    messages->Add(message);
  } else if (gp::IsError(message) || !parameter.HasError()) {
    // With no list to add to, the parameter holds one message: a later error replaces an earlier
    // one, so the last error reported is the one that stays.
    parameter.message = message;
  }
}

// Apostrophes turn into blanks before the trim, so that "'Main St'" ends as "Main St" with no
// blanks around it.
std::wstring CleanListEntry(std::wstring_view entry) { return std::wstring(Trim(ReplaceAll(entry, L"'", L" "))); }

std::vector<std::wstring> TextToStringArray(std::wstring_view text) { return Cleaned(DelimitedList(text, L";")); }

std::vector<std::wstring> ParameterTextToStringArray(const gp::Parameter& parameter) {
  return Cleaned(EntriesOf(parameter));
}

bool RefreshListDomainAndValidate(gp::Parameter& parameter, std::vector<std::wstring> names, bool report) {
  parameter.domain.keywords = std::move(names);
  for (const std::wstring& entry : EntriesOf(parameter)) {
    if (parameter.domain.Find(CleanListEntry(entry))) continue;
    if (!report) return false;
    // The error shows the entry as written, and must be set first, since the hints below are
    // appended to its text.
    parameter.SetError(msg::kNotInList, entry);
    // Names that a comma joins, as other programs write a list, are each known.
    const std::vector<std::wstring> pieces = Cleaned(DelimitedList(entry, L","));
    // With the choices A and B, the entry "A,B" gives two known pieces, and the message suggests
    // "A;B". A single piece is just the entry that was refused above.
    if (pieces.size() > 1 && std::ranges::all_of(pieces, [&](const std::wstring& piece) {
          return parameter.domain.Find(piece) != nullptr;
        })) {
      parameter.message.text += Format(L" Separate the names with \";\", as in \"{}\".", Join(pieces, L";"));
    } else {
      parameter.message.text += gp::DidYouMean(CleanListEntry(entry), parameter.domain.keywords);
    }
    return false;
  }
  return true;
}

FieldType FieldTypeFromName(std::wstring_view name) {
  return FindKeywordValue(FieldTypeNames, name).value_or(FieldType::kSmallInteger);
}

GPMessage CheckOutputLayerName(std::wstring_view name, gp::Environment& environment) {
  if (!environment.GetMap().Contains(name)) return {};
  return gp::ExistingOutput(msg::kLayerNameInMap, environment.overwrite_outputs);
}

bool CheckNetworkHasCostAttribute(const NetworkSchema* network, gp::Parameter& parameter) {
  if (network && std::ranges::count(network->attributes, AttributeUsage::kCost, &NetworkAttribute::usage) > 0)
    return true;
  parameter.SetError(msg::kNetworkHasNoCost);
  return false;
}

bool CheckNetworkHasSources(const NetworkSchema* network, gp::Parameter& parameter) {
  if (network && !network->sources.empty()) return true;
  parameter.SetError(msg::kNetworkHasNoSources);
  return false;
}

GPMessage RemoveUndefinedRestrictionNames(std::vector<std::wstring>& names, const NetworkSchema& network) {
  std::vector<std::wstring> removed;
  std::erase_if(names, [&](const std::wstring& name) {
    const NetworkAttribute* attribute = network.FindAttribute(name);
    // The spelling must equal the attribute's own, whatever FindAttribute accepts as a match.
    if (attribute && attribute->name == name && attribute->usage == AttributeUsage::kRestriction) return false;
    // Each name goes in front, so removing A and then B lists "B, A". The entry "#" is shown as a
    // pair of apostrophes.
    removed.insert(removed.begin(), name == L"#" ? L"''" : name);
    return true;
  });
  return removed.empty() ? GPMessage() : gp::Warning(msg::kRestrictionsIgnored, Join(removed, L", "));
}

}  // namespace kovu
