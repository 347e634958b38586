#pragma once

#include "platform/com/guid.h"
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
// Stored files rely on them.

namespace kovu {

// Component categories
inline constexpr Guid CATID_Solver{"{EAE35861-A806-4100-A148-8E99F6E762B2}"};
inline constexpr Guid CATID_Agent{"{14A4B9CF-BEFA-475A-BAB2-11403ACF37A6}"};
inline constexpr Guid CATID_FunctionFactory{"{FD939A4A-955D-4094-B440-77083E410F41}"};
inline constexpr Guid CATID_DataTypeFactory{"{9E9B6AB1-38E8-46BE-B5B2-C0B1AD46E8D5}"};
inline constexpr Guid CATID_WorkspaceFactory{"{07BC056E-DB8A-11D1-AA81-00C04FA33A15}"};
inline constexpr Guid CATID_ToolGroupA{"{29F0DF2A-0BFD-49BE-90CF-5E74F3AAE8D5}"};
inline constexpr Guid CATID_ToolGroupB{"{7479DC37-304A-4078-A72F-D5C89B85822A}"};
inline constexpr Guid CATID_AnalyzeTask{"{26E079CD-6FB7-40D3-94F7-ED5438E072C5}"};

}  // namespace kovu
