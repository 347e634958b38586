#pragma once

#include "platform/network/network_dataset.h"
#include "travexor/interfaces/context.h"
#include "travexor/layer/analyzer_message_list.h"

namespace kovu::sharing {

/// Reports the rows and the settings of an analysis on that network which a service is better without.
void CheckContext(IRZContext& context, const NetworkDataset& network, AnalyzerMessageList& messages);

}  // namespace kovu::sharing
