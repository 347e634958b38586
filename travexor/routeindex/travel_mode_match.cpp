/*
 * Decides which stored travel mode of an index can serve a solve or a network travel mode, and
 * puts the differences into words. Two comparers, one for solver settings and one for a full
 * travel mode, run the same small Compare functions, which append a sentence to a shared text list
 * for each difference. An empty list at the end therefore means a fit, so a helper must add
 * nothing when its two sides agree. The public functions loop over the modes in stored order, and
 * MismatchMessages turns the collected texts into a printable report.
 */
#include "travexor/routeindex/travel_mode_match.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "travexor/routeindex/index_error.h"

namespace kovu::RouteIndex {

namespace {

// Sets a difference one step deeper than the two blanks of the mode's line in MismatchMessages;
// restriction names go deeper still, with six.
constexpr std::wstring_view kIndent = L"    ";

// Reached only once two policies have been found to differ. The switch has no default, so a value
// outside the four enumerators falls through to Fail.
std::wstring UTurnPolicyName(UTurnPolicy policy) {
  switch (policy) {
    case UTurnPolicy::kNever:
      return L"Not Allowed";
    case UTurnPolicy::kAlways:
      return L"Allowed";
    case UTurnPolicy::kAtDeadEnds:
      return L"Allowed only at dead-ends";
    case UTurnPolicy::kAtDeadEndsAndIntersections:
      return L"Allowed only at dead-ends and intersections";
  }
  Fail("enum kovuNetworkForwardStarBacktrack does not have other values!");
}

std::wstring FormatSettingMismatch(std::wstring_view label, std::wstring_view yours, std::wstring_view indexed) {
  return Format(L"{}Your {} is \"{}\" instead of \"{}\".", kIndent, label, yours, indexed);
}

std::wstring FormatAccumulationMismatch(std::wstring_view name) {
  return Format(
      L"{}Your travel mode is accumulating \"{}\", which is neither the impedance, time nor distance "
      L"attribute of the indexed travel mode.",
      kIndent, name);
}

// Folds both sides, so "TravelTime" and "traveltime" are one attribute. The messages still show
// the names as they were given.
bool SameName(std::wstring_view a, std::wstring_view b) { return ToLower(a) == ToLower(b); }

// Compares the two lists as lower-cased names whose order doesn't matter. Sorting only makes the
// report alphabetical, and since the folded copies are what is reported, the names appear in lower
// case.
void CompareRestrictionNames(const std::vector<std::wstring>& yours, const std::vector<std::wstring>& indexed,
                             std::vector<std::wstring>& texts) {
  std::vector<std::wstring> mine;
  std::vector<std::wstring> theirs;
  for (const std::wstring& name : yours) mine.push_back(ToLower(name));
  for (const std::wstring& name : indexed) theirs.push_back(ToLower(name));
  std::ranges::sort(mine);
  std::ranges::sort(theirs);
  // One flag for each entry of theirs, at the same position; those still false after the loop are
  // the restrictions that only the index has.
  std::vector<bool> matched(theirs.size(), false);
  std::vector<std::wstring> yours_only;
  for (const std::wstring& name : mine) {
    const auto found = std::ranges::find(theirs, name);
    if (found == theirs.end()) {
      yours_only.push_back(name);
    } else {
      matched[found - theirs.begin()] = true;
    }
  }
  // The heading may be added only when a name follows it, because any text in the list makes the
  // mode a mismatch.
  if (std::ranges::find(matched, false) != matched.end()) {
    texts.push_back(Format(L"{}The indexed travel mode includes restrictions not in your travel mode: ", kIndent));
    for (size_t i = 0; i < theirs.size(); ++i)
      if (!matched[i]) texts.push_back(L"      " + theirs[i]);
  }
  if (!yours_only.empty()) {
    texts.push_back(Format(L"{}Your travel mode includes restrictions not in the indexed travel mode: ", kIndent));
    for (const std::wstring& name : yours_only) texts.push_back(L"      " + name);
  }
}

/// An attribute parameter value as the comparison sees it: both names lower-cased.
struct AttributeParameterEntry {
  std::wstring attribute;
  std::wstring parameter;
  Variant value;
};

// Folds the names once, so that later look-ups can use plain equality. The sort orders the
// messages by attribute, then parameter; being stable, it leaves entries with the same two names
// in their stored order, and the look-up takes the first.
std::vector<AttributeParameterEntry> Entries(const std::vector<NetworkParameterValue>& values) {
  std::vector<AttributeParameterEntry> entries;
  for (const NetworkParameterValue& value : values)
    entries.push_back({ToLower(value.attribute_name), ToLower(value.parameter_name), value.value});
  std::ranges::stable_sort(entries, [](const AttributeParameterEntry& a, const AttributeParameterEntry& b) {
    return std::tie(a.attribute, a.parameter) < std::tie(b.attribute, b.parameter);
  });
  return entries;
}

// A usage may be stored as text or as a number, and both forms must give the same result. Anything
// else, such as an empty value, counts as 0.
double UsageNumber(const Variant& value) {
  if (value.IsText()) return LeadingDouble(value.Text());
  return value.IsNumber() ? value.ToDouble() : 0;
}

// Maps a usage factor to its name, within a tolerance that absorbs rounding: 1.3004 is 0.0004 from
// 1.3 and gives "Avoid_Low", while 1.31 is 0.01 away, matches no row and is written as a number.
std::wstring UsageText(const Variant& value) {
  struct Usage {
    double number;
    const wchar_t* name;
  };
  constexpr Usage kUsages[] = {{-1.0, L"Prohibited"}, {5.0, L"Avoid_High"}, {2.0, L"Avoid_Medium"},
                               {1.3, L"Avoid_Low"},   {0.8, L"Prefer_Low"}, {0.5, L"Prefer_Medium"},
                               {0.2, L"Prefer_High"}};
  const double number = UsageNumber(value);
  for (const Usage& usage : kUsages)
    if (std::abs(number - usage.number) < 0.001) return usage.name;
  return Format(L"{:f}", number);
}

std::wstring PlainText(const Variant& value) { return value.HasValue() ? value.ToString() : L""; }

/// The texts of two values of one parameter; the solver's value decides the form.
std::pair<std::wstring, std::wstring> ValueTexts(const AttributeParameterEntry& yours,
                                                 const AttributeParameterEntry& indexed) {
  // The parameter name was lower-cased by Entries, so the literal has to be in lower case too.
  // Here the text "5" and the number 5 both become "Avoid_High" and count as equal.
  if (yours.parameter == L"restriction usage") return {UsageText(yours.value), UsageText(indexed.value)};
  if (yours.value.Type() == VT_BOOL) {
    const auto text = [](const Variant& value) {
      // Only the indexed value can take this way out, since the solver's value was just found to
      // be a VT_BOOL.
      if (value.Type() != VT_BOOL) return PlainText(value);
      return std::wstring(value.ToBool() ? L"True" : L"False");
    };
    return {text(yours.value), text(indexed.value)};
  }
  // Both sides get quotes although only the solver's value is known to be text, so a difference in
  // type alone doesn't count when the texts agree.
  if (yours.value.IsText()) return {L"\"" + PlainText(yours.value) + L"\"", L"\"" + PlainText(indexed.value) + L"\""};
  return {PlainText(yours.value), PlainText(indexed.value)};
}

// Pairs the entries by attribute and parameter. Changed values are reported first, then what only
// the index has, then what only the caller has.
void CompareAttributeParameterValues(const std::vector<AttributeParameterEntry>& yours,
                                     const std::vector<AttributeParameterEntry>& indexed,
                                     std::vector<std::wstring>& texts) {
  std::vector<bool> matched(indexed.size(), false);
  // Points into the caller's list, which must not change or go away before the last loop has run.
  std::vector<const AttributeParameterEntry*> yours_only;
  for (const AttributeParameterEntry& entry : yours) {
    const auto found = std::ranges::find_if(indexed, [&](const AttributeParameterEntry& other) {
      return other.attribute == entry.attribute && other.parameter == entry.parameter;
    });
    if (found == indexed.end()) {
      yours_only.push_back(&entry);
      continue;
    }
    matched[found - indexed.begin()] = true;
    const auto [mine, theirs] = ValueTexts(entry, *found);
    // Equality is judged on the displayed texts rather than the variants, so a message can't show
    // two identical values as different.
    if (mine != theirs) {
      texts.push_back(
          Format(L"{}For the attribute \"{}\" on the parameter \"{}\", your travel mode value is {}, while "
                 L"the indexed travel mode value is {}.",
                 kIndent, entry.attribute, entry.parameter, mine, theirs));
    }
  }
  for (size_t i = 0; i < indexed.size(); ++i) {
    if (matched[i]) continue;
    texts.push_back(
        Format(L"{}The indexed travel mode includes parameter \"{}\" on attribute \"{}\", which is not in "
               L"your travel mode.",
               kIndent, indexed[i].parameter, indexed[i].attribute));
  }
  for (const AttributeParameterEntry* entry : yours_only) {
    texts.push_back(
        Format(L"{}Your travel mode includes parameter \"{}\" on attribute \"{}\", which is not in the "
               L"indexed travel mode.",
               kIndent, entry->parameter, entry->attribute));
  }
}

void CompareUTurns(UTurnPolicy yours, UTurnPolicy indexed, std::vector<std::wstring>& texts) {
  if (yours != indexed)
    texts.push_back(FormatSettingMismatch(L"U-Turn policy", UTurnPolicyName(yours), UTurnPolicyName(indexed)));
}

void CompareAttribute(std::wstring_view yours, std::wstring_view indexed, std::vector<std::wstring>& texts) {
  if (!SameName(yours, indexed)) texts.push_back(FormatSettingMismatch(L"Impedance Attribute", yours, indexed));
}

// A solver setting that is absent is skipped, except for the parameters, whose absence rules the
// mode out. That case can return false with no text at all, so the result can't be derived from
// the texts alone.
bool CompareSolverToIndexedTravelMode(const SolverTravelSettings& settings, const TravelModeSettings& indexed,
                                      std::vector<std::wstring>& texts) {
  texts.clear();
  CompareUTurns(settings.u_turns, indexed.u_turns, texts);
  CompareAttribute(settings.impedance, indexed.impedance_attribute, texts);
  if (settings.accumulated) {
    for (const std::wstring& name : *settings.accumulated) {
      // An accumulated attribute is accepted if it is any of the mode's three. With time
      // "Minutes", distance "Miles" and impedance "Minutes", accumulating "miles" passes and
      // "Tolls" adds a message.
      if (!SameName(name, indexed.time_attribute) && !SameName(name, indexed.distance_attribute) &&
          !SameName(name, indexed.impedance_attribute))
        texts.push_back(FormatAccumulationMismatch(name));
    }
  }
  if (settings.restrictions) CompareRestrictionNames(*settings.restrictions, indexed.restrictions, texts);
  if (!settings.parameters) return false;
  // The two temporary lists live until the call returns, which is as long as the pointers kept
  // inside it are used.
  CompareAttributeParameterValues(Entries(*settings.parameters), Entries(indexed.parameter_values), texts);
  return texts.empty();
}

/// Two travel modes, which have a time and a distance of their own where a solver has what it accumulates.
bool CompareTravelModeToIndexedTravelMode(const TravelModeSettings& travel_mode, const TravelModeSettings& indexed,
                                          std::vector<std::wstring>& texts) {
  texts.clear();
  CompareUTurns(travel_mode.u_turns, indexed.u_turns, texts);
  CompareAttribute(travel_mode.impedance_attribute, indexed.impedance_attribute, texts);
  CompareAttribute(travel_mode.time_attribute, indexed.time_attribute, texts);
  CompareAttribute(travel_mode.distance_attribute, indexed.distance_attribute, texts);
  CompareRestrictionNames(travel_mode.restrictions, indexed.restrictions, texts);
  CompareAttributeParameterValues(Entries(travel_mode.parameter_values), Entries(indexed.parameter_values), texts);
  return texts.empty();
}

}  // namespace

bool CheckIndexedTravelMode(const std::vector<IndexedTravelMode>& modes, const SolverTravelSettings& settings,
                            std::vector<uint64_t>& weight_ids, std::vector<uint64_t>& attribute_ids,
                            std::vector<TravelModeMismatch>& mismatches) {
  // Cleared up front, so a caller without a match gets empty id lists and not those of an earlier
  // call.
  weight_ids.clear();
  attribute_ids.clear();
  mismatches.clear();
  for (const IndexedTravelMode& mode : modes) {
    std::vector<std::wstring> texts;
    // The first fit ends the search, so the stored order decides between several fitting modes.
    // Mismatches gathered before it stay in the list.
    if (CompareSolverToIndexedTravelMode(settings, mode.travel_mode, texts)) {
      weight_ids = mode.weightIds;
      attribute_ids = mode.attributeIds;
      return true;
    }
    // A mode turned down without a text, for want of solver parameters, is left out, as there
    // would be nothing to print under its name.
    if (!texts.empty()) mismatches.push_back({mode.travel_mode.name, std::move(texts)});
  }
  return false;
}

std::vector<std::wstring> FindCompatibleIndexedTravelModes(const std::vector<IndexedTravelMode>& modes,
                                                           const TravelModeSettings& travel_mode) {
  std::vector<std::wstring> names;
  for (const IndexedTravelMode& mode : modes) {
    std::vector<std::wstring> texts;
    // The name is all that the caller gets, so a fitting mode without one is dropped.
    if (CompareTravelModeToIndexedTravelMode(travel_mode, mode.travel_mode, texts) && !mode.travel_mode.name.empty())
      names.push_back(mode.travel_mode.name);
  }
  return names;
}

std::vector<std::wstring> MismatchMessages(const std::vector<TravelModeMismatch>& mismatches) {
  std::vector<std::wstring> messages{
      L"There is no indexed travel mode matching the current travel mode, mismatches include the following: "};
  for (size_t i = 0; i < mismatches.size(); ++i) {
    // The number is the position in the mismatch list, from 0. One mode with two differences gives
    // five lines in all: the heading, this line, the two texts and the rule.
    messages.push_back(Format(L"  Indexed travel mode {}: \"{}\"", i, mismatches[i].name));
    messages.insert(messages.end(), mismatches[i].messages.begin(), mismatches[i].messages.end());
    messages.push_back(std::wstring(72, L'-'));
  }
  return messages;
}

}  // namespace kovu::RouteIndex
