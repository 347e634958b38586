#pragma once

#include "platform/store/row.h"

namespace kovu {

/// The row of a table that names no row class of its own.
class PlainRow final : public Object, public Row {};

}  // namespace kovu
