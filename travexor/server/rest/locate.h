#pragma once

#include <string_view>

#include "platform/framework/json.h"
#include "travexor/server/request_environment.h"
#include "travexor/server/rest/rest_service.h"

namespace kovu {

class PublishedService;

/// The answer of "locate" on a network dataset layer: the request's "inputLocations" placed on the network as the
/// class "Stops" would be, with the fields of "outputSourceFieldNames" copied from the features they lie on, and, when
/// asked for, its barriers as placed. Nothing is solved and nothing is kept. A location member that cannot be read
/// counts as absent. A layer that another server holds is located there, and that server's answer is passed on.
RestAnswer RestLocate(PublishedService& service, std::wstring_view layer, Json request,
                      const RequestEnvironment& environment);

}  // namespace kovu
