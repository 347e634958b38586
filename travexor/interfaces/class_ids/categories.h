#pragma once

#include "platform/com/guid.h"

// The component categories that the module's classes are registered in. Stored files rely on them.

namespace kovu {

inline constexpr Guid CATID_Solver{"{EAE35861-A806-4100-A148-8E99F6E762B2}"};
inline constexpr Guid CATID_Agent{"{14A4B9CF-BEFA-475A-BAB2-11403ACF37A6}"};
inline constexpr Guid CATID_FunctionFactory{"{FD939A4A-955D-4094-B440-77083E410F41}"};
inline constexpr Guid CATID_DataTypeFactory{"{9E9B6AB1-38E8-46BE-B5B2-C0B1AD46E8D5}"};
inline constexpr Guid CATID_WorkspaceFactory{"{07BC056E-DB8A-11D1-AA81-00C04FA33A15}"};
inline constexpr Guid CATID_ToolGroupA{"{29F0DF2A-0BFD-49BE-90CF-5E74F3AAE8D5}"};
inline constexpr Guid CATID_ToolGroupB{"{7479DC37-304A-4078-A72F-D5C89B85822A}"};
inline constexpr Guid CATID_AnalyzeTask{"{26E079CD-6FB7-40D3-94F7-ED5438E072C5}"};

}  // namespace kovu
