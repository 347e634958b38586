/*
 * Makes a label class from its expression; other members keep their defaults.
 */
#include "platform/cartography/label_class.h"

#include <utility>

namespace kovu::carto {

LabelClass InitLabelClass(std::wstring expression) { return {.expression = std::move(expression)}; }

}  // namespace kovu::carto
