#pragma once

#include "platform/geoprocessing/parameter.h"

// The parameters of the tools that complete a common table with domains of their own.
namespace kovu {

gp::Parameters UpdateTrafficIncidentsParameters();
gp::Parameters UpdateTrafficDataParameters();
gp::Parameters CopyTraversedSourceFeaturesParameters();

}  // namespace kovu
