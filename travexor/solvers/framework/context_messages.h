/*
 * Defines numbered texts for binding a layer to a network of the other dimension, and for
 * configuration files that cannot be read.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts of making and binding contexts.

namespace kovu::Message {

TRAVEXOR_MESSAGE(8461, Layer3DOnNetwork2D,
                 L"Cannot bind layer that references a 3D network dataset to a 2D network dataset.");
TRAVEXOR_MESSAGE(8462, Layer2DOnNetwork3D,
                 L"Cannot bind layer that references a 2D network dataset to a 3D network dataset.");
TRAVEXOR_MESSAGE(8836, NotAConfigurationFile, L"The file is not a travexor configuration file.");
// Takes three arguments in order: a text, the line and the position.
TRAVEXOR_MESSAGE(8837, ConfigurationNotParsed, L"%1(Line: %2, Position: %3)");

}  // namespace kovu::Message
