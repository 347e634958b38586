#pragma once

#include "platform/framework/gp_messages.h"
#include "travexor/snap/result_builder.h"
#include "travexor/snap/snap_engine.h"
#include "travexor/snap/snap_log.h"
#include "travexor/snap/snap_timings.h"

namespace kovu::snap {

/// The message code of the performance record.
inline constexpr int32_t kPerformanceMetricsCode = 30210;

/// The solve's timings and counts: as a JSON record in `messages` when given, and as lines of the performance log when
/// it is open. Nothing is computed when neither applies.
void WriteSnapToRoadsMetrics(const SnapToRoadsTimings& timings, Messages* messages,
                             const SnapToRoadsResultBuilder& builder, const SnapToRoadsEngine& engine,
                             SnapToRoadsLog& log);

/// floor(value × 10^decimals) / 10^decimals: timings are truncated, never rounded up.
double TruncateDecimals(double value, int decimals);

}  // namespace kovu::snap
