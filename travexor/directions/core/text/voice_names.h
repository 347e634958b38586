#pragma once

#include "travexor/directions/core/access/data_access.h"

namespace kovu::travexor::directions {

/// Gives every name of the item its spoken form, for a run in `language`. Street and signpost names have their
/// abbreviations spelled out by the network's dictionaries.
void FillVoiceNames(data_access& data, LanguageTag language, DirectionItem& item);

}  // namespace kovu::travexor::directions
