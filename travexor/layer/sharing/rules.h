#pragma once

// Which findings matter to which kind of sharing, and how gravely.

#include "travexor/layer/analyzer_message_list.h"
#include "travexor/layer/sharing/publish_settings.h"

namespace kovu::sharing {

void RegisterLayerRules(AnalyzerMessageList& messages, const PublishSettings& settings, bool has_context);
void RegisterTaskRules(AnalyzerMessageList& messages, const PublishSettings& settings);

}  // namespace kovu::sharing
