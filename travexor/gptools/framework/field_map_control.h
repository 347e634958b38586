#pragma once

#include "travexor/context/class_definition.h"
#include "travexor/interfaces/class_field_map.h"

namespace kovu {

/// The XML from which an editor of field maps is built. Its reader relies on the layout of the lines.
std::wstring DescribeFieldMapControl(IRZClassFieldMap& map, const RZClassDefinition& definition,
                                     const Fields& class_fields, const Fields& input);

}  // namespace kovu
