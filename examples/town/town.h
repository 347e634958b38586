#pragma once

#include "platform/store/workspace.h"

namespace kovu::town {

/// Writes the tables of Alderwick, a made-up town, into an empty workspace. town.xml is the template of their network,
/// which belongs in the feature dataset "main".
void WriteTown(Workspace& workspace);

}  // namespace kovu::town
