/*
 * Parses a pattern by recursive descent and writes it out at the same time for a single variant,
 * so the choices between clauses and wordings are settled while reading. Each reading step returns
 * a draft that carries its pieces together with the arguments it mentions and one it lacks. A
 * clause absorbs a lack by choosing another alternative; whatever lack reaches the top is an
 * error. Phrases are read by a nested reader over their own line, with the same variant.
 */
#include "travexor/directions/compiler/patterns.h"

#include <optional>
#include <set>

#include "platform/framework/text.h"

namespace kovu::travexor::directions::compiler {
namespace {

constexpr int kDeepestNesting = 16;

/// A part of a sentence.
struct Draft {
  // Extends a text at the end instead of starting another, which keeps two texts from standing
  // side by side.
  void Add(std::wstring_view text) {
    if (pieces.empty() || !std::holds_alternative<std::wstring>(pieces.back())) pieces.emplace_back(std::wstring());
    std::get<std::wstring>(pieces.back()) += text;
  }
  void Add(placeholder id) { pieces.emplace_back(id); }
  void Add(const Draft& other) {
    // Going through Add piece by piece also joins the texts at the seam: "turn " and "left" become
    // one piece.
    for (const auto& piece : other.pieces) std::visit([this](const auto& value) { Add(value); }, piece);
    mentioned.insert(other.mentioned.begin(), other.mentioned.end());
    if (other.missing) missing = other.missing;
  }

  Sentence pieces;
  std::set<placeholder> mentioned;
  std::optional<placeholder> missing;  ///< An argument that it needs and does not get.
};

class PatternReader {
 public:
  PatternReader(const SourceLine& line, const SentenceVariant& variant, const PhraseBook& phrases, int depth)
      : line_(line), rest_(line.text), variant_(variant), phrases_(phrases), depth_(depth) {
    // The top pattern has depth 0, so 16 phrases may be nested and the 17th fails. This is what
    // ends a circular reference.
    if (depth > kDeepestNesting) line.Fail(L"a phrase refers to itself");
  }

  Draft ReadAll() {
    Draft draft = ReadSequence();
    // A sequence stops before a closing character; one left over here has no opening partner.
    if (!rest_.empty()) line_.Fail(Format(L"unexpected {}", rest_.front()));
    return draft;
  }

 private:
  Draft ReadSequence() {
    Draft draft;
    while (!rest_.empty() && std::wstring_view(L"|]}>").find(rest_.front()) == std::wstring_view::npos) {
      if (Skip(L'[')) {
        draft.Add(ReadClause());
      } else if (Skip(L'<')) {
        draft.Add(ReadArgument());
      } else if (Skip(L'{')) {
        draft.Add(ReadPhrase());
      } else {
        // A backslash is dropped and the character after it is taken as text, so "\[" writes a
        // bracket.
        Skip(L'\\');
        draft.Add(Take(1));
      }
    }
    return draft;
  }

  // Takes the first alternative that lacks nothing, but reads the others too, so their syntax is
  // checked as well. Without a Name, "[onto <Name>|ahead]" gives "ahead". What a passed-over
  // alternative mentions is dropped with it, so with a Name given, "[ahead|onto <Name>]" leaves it
  // unused and WriteOut fails.
  Draft ReadClause() {
    std::optional<Draft> chosen;
    do {
      Draft alternative = ReadSequence();
      if (!chosen && !alternative.missing) chosen = std::move(alternative);
    } while (Skip(L'|'));
    if (!Skip(L']')) line_.Fail(L"expected ]");
    // With no usable alternative the whole clause vanishes.
    return chosen.value_or(Draft{});
  }

  Draft ReadArgument() {
    // "<-Name>" writes nothing but counts as a mention, which is how a pattern leaves out a given
    // argument on purpose.
    const bool left_out = Skip(L'-');
    const std::wstring name = ReadName(L'>');
    const std::optional<placeholder> id = FindPlaceholder(name);
    if (!id) line_.Fail(Format(L"unknown name <{}>", name));
    Draft draft{.mentioned = {*id}};
    if (left_out) return draft;
    draft.Add(*id);
    // Not an error yet: an enclosing clause may still discard this draft.
    if (!variant_.arguments.contains(*id)) draft.missing = id;
    return draft;
  }

  Draft ReadPhrase() {
    const std::wstring name = ReadName(L'}');
    Draft draft = PatternReader(FindWording(ToLower(name)), variant_, phrases_, depth_ + 1).ReadAll();
    auto* first = draft.pieces.empty() ? nullptr : std::get_if<std::wstring>(&draft.pieces.front());
    // A capital in the reference capitalizes the text: "{Turn}" makes "Turn left" of the wording
    // "turn left". A phrase that begins with an argument stays as it is.
    if (first && name[0] != ToLower(name[0])) (*first)[0] = ToUpper((*first)[0]);
    return draft;
  }

  const SourceLine& FindWording(const std::wstring& name) const {
    const auto found = phrases_.find(name);
    if (found == phrases_.end()) line_.Fail(Format(L"unknown phrase {{{}}}", name));
    const auto& [field, wordings] = found->second;
    // A field that the variant does not set is looked up as "none"; the line for the rest serves
    // only when that value has no line of its own.
    const std::wstring value = variant_.values.contains(field) ? variant_.values.at(field) : L"none";
    if (wordings.contains(value)) return wordings.at(value);
    if (!wordings.contains(kOtherValues)) line_.Fail(Format(L"{{{}}} has no line for {} {}", name, field, value));
    return wordings.at(kOtherValues);
  }

  std::wstring ReadName(wchar_t closer) {
    // Without a closer, find gives npos and the whole rest is taken; the Skip below then fails.
    std::wstring name(Take(rest_.find(closer)));
    if (!Skip(closer)) line_.Fail(Format(L"expected {}", closer));
    return name;
  }

  std::wstring_view Take(size_t count) {
    const std::wstring_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }

  // Take is called for its effect: after a match it removes the character and its result cannot be
  // empty.
  bool Skip(wchar_t character) { return rest_.starts_with(character) && !Take(1).empty(); }

  const SourceLine& line_;
  // A view into the line's text, so the line must outlive the reader.
  std::wstring_view rest_;
  const SentenceVariant& variant_;
  const PhraseBook& phrases_;
  int depth_;
};

}  // namespace

Sentence WriteOut(const SourceLine& pattern, const SentenceVariant& variant, const PhraseBook& phrases) {
  Draft draft = PatternReader(pattern, variant, phrases, 0).ReadAll();
  if (draft.missing) {
    pattern.Fail(Format(L"<{}> may be missing; put it in a [clause]", PlaceholderName(*draft.missing).substr(1)));
  }
  // Only mentions in the chosen parts count, so each variant is checked by itself.
  for (placeholder id : variant.arguments) {
    if (!draft.mentioned.contains(id)) pattern.Fail(Format(L"<{}> is not used", PlaceholderName(id).substr(1)));
  }
  if (draft.pieces.empty()) pattern.Fail(L"the sentence is empty");
  return std::move(draft.pieces);
}

}  // namespace kovu::travexor::directions::compiler
