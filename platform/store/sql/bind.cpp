/*
 * Prepares a parsed condition in place for columns of known kinds. BindNode walks the tree and
 * binds operands before the node that uses them, since list members are converted with the
 * affinity that their operand was just given. Column slots index `kinds` unchecked, so it needs an
 * entry for each. A throw leaves the tree partly bound.
 */
#include <algorithm>
#include <map>

#include "platform/framework/text.h"
#include "platform/store/iso_date.h"
#include "platform/store/sql/expression.h"

namespace kovu::sql {
namespace {

using enum expr::Op;
using expr::Node;
using expr::Value;

bool IsColumnOfKind(const Node& node, ColumnKind kind, std::span<const ColumnKind> kinds) {
  return node.op == kField && kinds[node.slot] == kind;
}

/// Turns the terms `a = 1 OR a = 2 OR ...` into one `a IN (1, 2, ...)` per column, which is looked up, not walked.
void GatherEqualities(Node& chain) {
  // `a = 1 OR b > 2 OR a = 3` becomes `a IN (1, 3) OR b > 2`; `1 = a` stays as it is, since the
  // column must be on the left.
  std::vector<Node> terms;
  std::map<size_t, size_t> list_of_column;
  for (Node& term : chain.operands) {
    if (term.op != kEqual || term.operands[0].op != kField || term.operands[1].op != kLiteral) {
      terms.push_back(std::move(term));
      continue;
    }
    const auto [list, is_new] = list_of_column.try_emplace(term.operands[0].slot, terms.size());
    if (is_new) terms.push_back({.op = kIn, .operands = {term.operands[0]}});
    terms[list->second].members.push_back(std::move(term.operands[1].value));
  }
  chain.operands = std::move(terms);
}

void ReadAsDate(Value& value) {
  if (!expr::IsText(value)) return;
  const std::optional<IsoDate> date = IsoDate::Parse(ToUtf8(expr::ToText(value)));
  if (!date) ThrowInvalid(L"\"" + expr::ToText(value) + L"\" is not a date.");
  value = date->Instant();
}

bool IsTest(expr::Op op) { return op == kIn || op == kBetween || expr::IsComparison(op); }

void BindNode(Node& node, std::span<const ColumnKind> kinds) {
  // Comes before the recursion, so that the new lists are bound too.
  if (node.op == kOr) GatherEqualities(node);
  if (IsColumnOfKind(node, ColumnKind::kNumber, kinds)) node.affinity = expr::Affinity::kNumeric;
  if (IsColumnOfKind(node, ColumnKind::kText, kinds)) node.affinity = expr::Affinity::kText;
  if (IsColumnOfKind(node, ColumnKind::kOpaque, kinds)) ThrowInvalid(L"A shape or a blob can only be tested for null.");
  // Returns before the operand is visited, where a shape or blob column would throw.
  if (node.op == kIsNull && node.operands[0].op == kField) return;
  for (Node& operand : node.operands) BindNode(operand, kinds);

  const auto is_date = [&](const Node& operand) { return IsColumnOfKind(operand, ColumnKind::kDate, kinds); };
  // A date takes part as a number of days, whose digits no pattern of its written form would match.
  if (node.op == kLike && std::ranges::any_of(node.operands, is_date)) {
    ThrowInvalid(L"A date can be compared with another date, but not matched with LIKE.");
  }
  if (IsTest(node.op) && std::ranges::any_of(node.operands, is_date)) {
    for (Node& operand : node.operands) ReadAsDate(operand.value);
    std::ranges::for_each(node.members, ReadAsDate);
  }
  for (Value& member : node.members) member = expr::WithAffinity(std::move(member), node.operands[0].affinity);
  // Sorted after the conversion, which can change the order: "10" comes before "9" as text but
  // after it as a number.
  std::ranges::sort(node.members, [](const Value& a, const Value& b) { return expr::Compare(a, b) < 0; });
}

}  // namespace

void Bind(Node& root, std::span<const ColumnKind> kinds) { BindNode(root, kinds); }

}  // namespace kovu::sql
