#pragma once

#include "platform/com/guid.h"

// The IDs of the classes of analysis layers. Stored files rely on them.

namespace kovu {

inline constexpr Guid CLSID_RZAnalyzer{"{13655DB9-8ADE-47BB-87BC-CFC6409BC4F6}"};
inline constexpr Guid CLSID_RZAnalyzeTask{"{BA1438C2-D958-492E-8FFD-4BFCB65B1DF9}"};
inline constexpr Guid CLSID_RZLayerEventsHelper{"{2DC9BB06-7F75-4A64-865C-AAB3AC86220A}"};
inline constexpr Guid CLSID_RZLayer{"{5FBD8571-A560-494F-9FAF-3EDCED5A7890}"};
inline constexpr Guid CLSID_RZStopRenderer{"{7CF9F6E3-376A-49B2-BAEE-C8300798AECE}"};
inline constexpr Guid CLSID_RZMapkitHelper{"{698F456B-A08E-4BC5-9374-4D03DB3E6ECF}"};

}  // namespace kovu
