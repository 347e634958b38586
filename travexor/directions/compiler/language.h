#pragma once

#include <map>

#include "travexor/directions/compiler/patterns.h"
#include "travexor/directions/core/model/language_tag.h"

namespace kovu::travexor::directions::compiler {

/// Every variant of every sentence of one language.
struct Language {
  LanguageTag tag;
  std::map<packed_key, Sentence> sentences;
};

/// Throws `std::runtime_error`, with the file and the line, at the first mistake.
Language CompileLanguage(const SourceFile& source, const VariantTable& variants);

}  // namespace kovu::travexor::directions::compiler
