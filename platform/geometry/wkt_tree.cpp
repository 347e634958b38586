/*
 * Parses the well-known text of a coordinate system into a tree of nodes by recursive descent, and
 * looks up nodes and values in that tree. The parser consumes one view of the text from the front,
 * and any text that does not fit ends in a throw. Keywords and values are copied, but each node's
 * `text` points into the parsed text, which must therefore outlive its use.
 */
#include "platform/geometry/wkt_tree.h"

#include <algorithm>
#include <charconv>

#include "platform/com/error.h"

namespace kovu::wkt {
namespace {

constexpr std::string_view kBlanks = " \t\r\n";
constexpr int kDeepestNesting = 32;

class Parser {
 public:
  explicit Parser(std::string_view text) : rest_(text) {}

  // A nameless node collects the top level. Bare values there, or anything left over, are refused;
  // empty text already fails in ParseBareItem for want of a word.
  std::vector<Node> ParseAll() {
    Node top;
    ParseItems(top, 0);
    SkipBlanks();
    if (!rest_.empty() || !top.values.empty()) Fail();
    return std::move(top.children);
  }

 private:
  [[noreturn]] static void Fail() {
    throw HrException(E_INVALIDARG, L"The text is not the well-known text of a coordinate system.");
  }

  // For text that is all blanks the search gives npos, which the minimum cuts down to the length.
  void SkipBlanks() { rest_.remove_prefix(std::min(rest_.find_first_not_of(kBlanks), rest_.size())); }

  bool Take(std::string_view one_of) {
    SkipBlanks();
    if (rest_.empty() || one_of.find(rest_.front()) == one_of.npos) return false;
    rest_.remove_prefix(1);
    return true;
  }

  // Starts after the opening quote. A doubled quote stands for one: a""b" gives a"b.
  std::string TakeQuoted() {
    std::string value;
    while (true) {
      const size_t quote = rest_.find('"');
      if (quote == rest_.npos) Fail();
      value += rest_.substr(0, quote);
      rest_.remove_prefix(quote + 1);
      if (!rest_.starts_with('"')) return value;
      value += '"';
      rest_.remove_prefix(1);
    }
  }

  void ParseItems(Node& parent, int depth) {
    if (depth > kDeepestNesting) Fail();
    do {
      if (Take("\"")) {
        parent.values.push_back(TakeQuoted());
      } else {
        ParseBareItem(parent, depth);
      }
    } while (Take(","));
  }

  void ParseBareItem(Node& parent, int depth) {
    // The failed Take in ParseItems has already skipped the blanks, so an empty word means a stray
    // comma or bracket, as in `A[]` or `A[1,]`.
    const std::string_view word = rest_.substr(0, rest_.find_first_of(" \t\r\n,[]()"));
    if (word.empty()) Fail();
    rest_.remove_prefix(word.size());
    if (!Take("[(")) {
      parent.values.emplace_back(word);
      return;
    }
    // The reference stays valid through the recursion, which adds to this node's children and not
    // to the parent's.
    Node& node = parent.children.emplace_back();
    for (const char c : word) node.keyword += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    ParseItems(node, depth + 1);
    if (!Take("])")) Fail();
    // Runs from the keyword's first letter to just past the closing bracket that Take has
    // consumed.
    node.text = {word.data(), rest_.data()};
  }

  std::string_view rest_;
};

}  // namespace

// The comparison is exact, so the keywords must be given in upper case.
bool Node::Is(std::initializer_list<std::string_view> keywords) const {
  return std::ranges::find(keywords, keyword) != keywords.end();
}

const Node* Node::Child(std::initializer_list<std::string_view> keywords) const {
  const auto child = std::ranges::find_if(children, [&](const Node& node) { return node.Is(keywords); });
  return child == children.end() ? nullptr : &*child;
}

const Node* Node::Descendant(std::initializer_list<std::string_view> keywords) const {
  for (const Node& child : children) {
    if (const Node* found = child.Is(keywords) ? &child : child.Descendant(keywords)) return found;
  }
  return nullptr;
}

std::string_view Node::Text(size_t index) const { return index < values.size() ? values[index] : std::string_view(); }

double Node::Number(size_t index) const {
  const std::string_view value = Text(index);
  double number = 0;
  // On failure from_chars leaves `number` at 0. It reads a leading number and ignores the rest, so
  // "12abc" gives 12, whatever the locale.
  std::from_chars(value.data(), value.data() + value.size(), number);
  return number;
}

std::vector<Node> Parse(std::string_view text) { return Parser(text).ParseAll(); }

}  // namespace kovu::wkt
