#pragma once

#include "travexor/vrp/general/folder.h"

namespace VRP::General {

/// Inserts the unassigned orders that the stage has released into the open routes in scope, until none fits any more.
Status construct(Folder& folder);

}  // namespace VRP::General
