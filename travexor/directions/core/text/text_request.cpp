/*
 * Fills a sentence request from names and items. The setters end in SetTextArgument, which keeps
 * the key and the two argument maps in step: a field marked present has an entry in both. The
 * setters that choose between signpost and street also clear the losing names from the item, so
 * calling them changes what later requests can read.
 */
#include "travexor/directions/core/text/text_request.h"

#include "travexor/directions/core/text/spoken_text.h"

namespace kovu::travexor::directions {
namespace {

text_pair TextsOf(const name_record& name) { return {std::wstring(name.display), std::wstring(name.voice)}; }

text_pair WithAlternate(const name_record& name, const name_record& alternate) {
  // An alternate is not used alone: without a main name the argument counts as absent.
  if (IsNameEmpty(name)) return {};
  text_pair text = TextsOf(name);
  if (IsNameEmpty(alternate)) return text;
  text.display.append(L" (").append(alternate.display).append(L")");
  text.voice.append(L" (").append(alternate.voice).append(L")");
  return text;
}

}  // namespace

void text_request::SetTextArgument(status_field status, placeholder id, text_pair text) {
  // The display text alone decides. Absent is not the same as unused: the two pack to different
  // bits and so ask for different templates.
  key.*status = text.display.empty() ? presence::absent : presence::present;
  if (text.display.empty()) return;
  display_arguments[id] = std::move(text.display);
  // Stored even when the voice text is empty, since the expansion throws for an id that it cannot
  // find.
  voice_arguments[id] = std::move(text.voice);
}

void text_request::SetNameArgument(status_field status, placeholder id, const name_record& name) {
  SetTextArgument(status, id, TextsOf(name));
}

void text_request::SetPhraseArgument(placeholder id, const name_record& landmark) {
  SetTextArgument(&template_key::landmarkText, id, {std::wstring(landmark.phrase), std::wstring(landmark.voice)});
}

void text_request::SetSpokenTextArgument(status_field status, placeholder id, std::wstring_view text,
                                         LanguageTag language) {
  SetTextArgument(status, id, {std::wstring(text), VoiceFromText(language, text)});
}

void text_request::SetNameListArgument(status_field status, placeholder id, const name_list& names) {
  SetTextArgument(status, id, {JoinNameTexts(names), JoinNames(names, &name_record::voice, L", ")});
}

void text_request::SetIntersectionArgument(placeholder id, const DirectionItem& item) {
  const name_list& names = item.intersecting_names;
  // Takes the second entry as the other name of the first, and ignores further ones.
  SetTextArgument(&template_key::intersectionName, id, WithAlternate(FirstName(names), NameAt(names, 1)));
}

void text_request::SetExitArgument(const DirectionItem& item) {
  SetNameArgument(&template_key::signpostName, placeholder::SignpostExit, item.exit_name);
}

void text_request::SetDestinationArgument(const DirectionItem& item) {
  SetNameListArgument(&template_key::destination, placeholder::Destination, item.toward_names);
}

void text_request::SetStreetNameArgument(status_field status, placeholder id, DirectionItem& item) {
  SetTextArgument(status, id, WithAlternate(FirstName(item.names), FirstName(item.alternate_names)));
  item.branch_names.clear();
}

void text_request::SetSignpostOrStreetArgument(placeholder id, DirectionItem& item) {
  if (HasName(item.branch_names) || HasName(item.toward_names)) {
    // With toward names alone, this marks the street as absent, although the item has one; the
    // sentence then tells just the destination.
    SetNameListArgument(&template_key::streetName, id, item.branch_names);
    ClearItemStreetNames(item);
  } else {
    SetStreetNameArgument(&template_key::streetName, id, item);
    item.toward_names.clear();
  }
  // Comes last, so that the toward names are final; after the street case the destination is
  // marked absent, not left unused.
  SetDestinationArgument(item);
}

void text_request::SetBranchOrStreetArgument(DirectionItem& item) {
  SetNameListArgument(&template_key::streetName, placeholder::BranchOrStreet, item.branch_names);
  // Reads the result of the call above. If that was absent it stored no argument, so the street
  // can take the same field and placeholder.
  if (key.streetName == presence::present) {
    ClearItemStreetNames(item);
  } else {
    SetStreetNameArgument(&template_key::streetName, placeholder::BranchOrStreet, item);
  }
}

// Branch and toward names stay, as they belong to the signpost that replaces the street.
void ClearItemStreetNames(DirectionItem& item) {
  item.names.clear();
  item.alternate_names.clear();
}

}  // namespace kovu::travexor::directions
