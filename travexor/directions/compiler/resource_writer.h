#pragma once

#include <span>
#include <string>

#include "travexor/directions/compiler/language.h"

namespace kovu::travexor::directions::compiler {

/// The bytes of Strings.bin. Each text type of a language is a block of its own, so a run reads only those it uses.
/// Throws `std::runtime_error` when two languages have one tag.
std::string WriteResourceFile(std::span<const Language> languages);

}  // namespace kovu::travexor::directions::compiler
