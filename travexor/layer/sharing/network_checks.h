#pragma once

#include "platform/network/network_dataset.h"
#include "travexor/layer/analyzer_message_list.h"

namespace kovu::sharing {

/// Reports what keeps a network from being shared, or makes it slow. What cannot be read is passed over.
void CheckNetwork(const NetworkDataset& network, AnalyzerMessageList& messages);

}  // namespace kovu::sharing
