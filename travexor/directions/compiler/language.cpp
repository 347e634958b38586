/*
 * Turns one parsed translation into the finished sentences of a language. The sections are first
 * gathered into a tag, a phrase book and one pattern for each text type; only then is each pattern
 * written out for the variants in the table. Sections may therefore stand in any order, and a
 * phrase may follow the sentences that use it. Bad headings and duplicates fail while gathering,
 * mistakes inside a pattern only when it is written out.
 */
#include "travexor/directions/compiler/language.h"

#include <bit>

#include "platform/framework/text.h"

namespace kovu::travexor::directions::compiler {
namespace {

struct Translation {
  LanguageTag tag;
  bool partial = false;
  PhraseBook phrases;
  std::map<text_type, SourceLine> patterns;
};

void ReadSetting(const SourceLine& line, Translation& translation) {
  if (line.name == L"tag") {
    translation.tag = ParseLanguageTag(line.text);
  } else if (line.name == L"partial") {
    // Only the exact text "yes" counts; any other value leaves the translation complete by duty.
    translation.partial = line.text == L"yes";
  } else {
    line.Fail(L"expected tag or partial");
  }
}

Phrase& AddPhrase(const std::wstring& name, const SourceLine& line, Translation& translation) {
  // Names are stored in lower case, so "Turn" and "turn" collide here, and the case in a reference
  // stays free to ask for a capital.
  const auto [phrase, added] = translation.phrases.try_emplace(ToLower(name));
  if (!added) line.Fail(name + L" is given twice");
  return phrase->second;
}

void ReadPattern(const SourceLine& line, const VariantTable& variants, Translation& translation) {
  const std::optional<text_type> type = FindTextType(line.name);
  if (!type || !variants.contains(*type)) line.Fail(Format(L"unknown sentence {}", line.name));
  if (!translation.patterns.emplace(*type, line).second) line.Fail(line.name + L" is given twice");
}

void ReadSection(const SourceSection& section, const VariantTable& variants, Translation& translation) {
  const std::wstring& heading = section.heading.name;
  const std::vector<std::wstring> words = Words(heading);
  if (heading == L"language") {
    for (const SourceLine& line : section.lines) ReadSetting(line, translation);
  } else if (heading == L"sentences") {
    for (const SourceLine& line : section.lines) ReadPattern(line, variants, translation);
  } else if (heading == L"phrases") {
    // The field stays empty, so a lookup finds no value for it and falls back to this one wording.
    for (const SourceLine& line : section.lines) AddPhrase(line.name, line, translation).wordings[kOtherValues] = line;
  } else if (words.size() == 4 && words[0] == L"phrase" && words[2] == L"by") {
    // "[phrase Turn by side]" gives the name "Turn" and the field "side"; each line below it is
    // the wording for one value of that field.
    Phrase& phrase = AddPhrase(words[1], section.heading, translation);
    phrase.field = words[3];
    for (const SourceLine& line : section.lines) phrase.wordings[line.name] = line;
  } else {
    section.heading.Fail(L"expected [language], [phrases], [phrase NAME by FIELD] or [sentences]");
  }
}

}  // namespace

Language CompileLanguage(const SourceFile& source, const VariantTable& variants) {
  Translation translation;
  for (const SourceSection& section : source) ReadSection(section, variants, translation);
  // ParseSource refuses a file without sections, so there is a first heading to blame for mistakes
  // that have no line of their own.
  const SourceLine& top = source.front().heading;
  if (translation.tag.language == 0) top.Fail(L"the language has no tag");

  Language language{translation.tag, {}};
  for (const auto& [type, variants_of_type] : variants) {
    const auto pattern = translation.patterns.find(type);
    if (pattern == translation.patterns.end()) {
      if (translation.partial) continue;
      top.Fail(Format(L"the sentence {} is missing", GetTextTypeName(type)));
    }
    for (const SentenceVariant& variant : variants_of_type) {
      // The cast needs the key bytes and the template key to have the same size.
      const packed_key key = PackTemplateKey(std::bit_cast<template_key>(variant.key));
      language.sentences[key] = WriteOut(pattern->second, variant, translation.phrases);
    }
  }
  return language;
}

}  // namespace kovu::travexor::directions::compiler
