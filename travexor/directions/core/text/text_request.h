#pragma once

#include <string>
#include <string_view>

#include "travexor/directions/core/model/direction_item.h"
#include "travexor/directions/core/text/resources.h"

namespace kovu::travexor::directions {

struct text_pair {
  std::wstring display;
  std::wstring voice;
};

/// Asks for one sentence: the key of its template, and its arguments as they are shown and as they are spoken.
///
/// Each setter notes in the key's `status` field whether its argument is there. Those that take the item also empty
/// the lists that the sentence has passed over, so that an item reports only the names that it tells.
struct text_request {
  using status_field = presence template_key::*;

  explicit text_request(text_type type) { key.stringId = type; }

  void SetTextArgument(status_field status, placeholder id, text_pair text);
  void SetNameArgument(status_field status, placeholder id, const name_record& name);
  void SetPhraseArgument(placeholder id, const name_record& landmark);
  /// For a text that has no voice form yet.
  void SetSpokenTextArgument(status_field status, placeholder id, std::wstring_view text, LanguageTag language);
  /// "A / B", spoken "A, B".
  void SetNameListArgument(status_field status, placeholder id, const name_list& names);
  /// A junction's own name with its alternate: "A (B)".
  void SetIntersectionArgument(placeholder id, const DirectionItem& item);
  void SetExitArgument(const DirectionItem& item);
  void SetDestinationArgument(const DirectionItem& item);

  /// The street with its alternate name: "A (B)". Drops the item's branch names.
  void SetStreetNameArgument(status_field status, placeholder id, DirectionItem& item);
  /// The signpost's branch and toward names if it has any; else the street.
  void SetSignpostOrStreetArgument(placeholder id, DirectionItem& item);
  /// The signpost's branch names if it has any; else the street.
  void SetBranchOrStreetArgument(DirectionItem& item);

  template_key key;
  template_arguments display_arguments;
  template_arguments voice_arguments;
};

void ClearItemStreetNames(DirectionItem& item);

}  // namespace kovu::travexor::directions
