#pragma once

#include <string>
#include <string_view>

#include <vector>

#include "platform/framework/soap_envelope.h"

namespace kovu::server {

/// The description of the service's operations, answered at `address`.
std::string ServiceDescription(std::string_view address);

}  // namespace kovu::server
