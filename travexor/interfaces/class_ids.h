#pragma once

#include "travexor/interfaces/class_ids/categories.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/class_ids/gp_values.h"
#include "travexor/interfaces/class_ids/layers.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/class_ids/traffic.h"

// The IDs of the module's classes and of the categories they are found in, one file of class_ids/ for each family.
// Stored files rely on them. A file includes the families whose IDs it names.
