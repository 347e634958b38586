#pragma once

/// Every form in which the program may ask for each sentence, as text_types.txt lists them.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "travexor/directions/compiler/source_file.h"
#include "travexor/directions/core/text/template_key.h"

namespace kovu::travexor::directions::compiler {

struct SentenceVariant {
  key_bytes key{};
  std::map<std::wstring, std::wstring> values;  ///< The name of each chosen value, by its field.
  std::set<placeholder> arguments;              ///< Those that are given.
};

using VariantTable = std::map<text_type, std::vector<SentenceVariant>>;

VariantTable ListVariants(const SourceFile& text_types);

}  // namespace kovu::travexor::directions::compiler
