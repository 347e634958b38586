#pragma once

/// Writing a translator's pattern out for one variant of its sentence. resources/directions/README.md has the syntax.

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "travexor/directions/compiler/variants.h"

namespace kovu::travexor::directions::compiler {

/// Literal texts and arguments; no two texts follow each other.
using Sentence = std::vector<std::variant<std::wstring, placeholder>>;

struct Phrase {
  std::wstring field;                           ///< Empty for a phrase with a single wording.
  std::map<std::wstring, SourceLine> wordings;  ///< By value; `kOtherValues` for the rest.
};

inline constexpr wchar_t kOtherValues[] = L"*";

using PhraseBook = std::map<std::wstring, Phrase>;

/// Fails where the pattern needs an argument that the variant lacks, or passes over one that it has.
Sentence WriteOut(const SourceLine& pattern, const SentenceVariant& variant, const PhraseBook& phrases);

}  // namespace kovu::travexor::directions::compiler
