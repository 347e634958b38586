#include <algorithm>
#include <map>

#include "platform/framework/text.h"
#include "platform/store/iso_date.h"
#include "platform/store/sql/expression.h"

namespace kovu::sql {
namespace {

using enum Operator;

bool IsColumnOfKind(const Expression& node, ColumnKind kind, std::span<const ColumnKind> kinds) {
  return node.op == kColumn && kinds[node.column] == kind;
}

/// Turns the terms `a = 1 OR a = 2 OR ...` into one `a IN (1, 2, ...)` per column, which is looked up, not walked.
void GatherEqualities(Expression& chain) {
  std::vector<Expression> terms;
  std::map<size_t, size_t> list_of_column;
  for (Expression& term : chain.operands) {
    if (term.op != kEqual || term.operands[0].op != kColumn || term.operands[1].op != kLiteral) {
      terms.push_back(std::move(term));
      continue;
    }
    const auto [list, is_new] = list_of_column.try_emplace(term.operands[0].column, terms.size());
    if (is_new) terms.push_back({.op = kIn, .operands = {term.operands[0]}});
    terms[list->second].members.push_back(std::move(term.operands[1].value));
  }
  chain.operands = std::move(terms);
}

void ReadAsDate(Value& value) {
  if (!IsText(value)) return;
  const std::optional<IsoDate> date = IsoDate::Parse(ToUtf8(ToText(value)));
  if (!date) ThrowInvalid(L"\"" + ToText(value) + L"\" is not a date.");
  value = date->Instant();
}

bool IsComparison(Operator op) { return op == kIn || op == kBetween || (op >= kEqual && op <= kGreaterOrEqual); }

void BindNode(Expression& node, std::span<const ColumnKind> kinds) {
  if (node.op == kOr) GatherEqualities(node);
  if (IsColumnOfKind(node, ColumnKind::kNumber, kinds)) node.affinity = Affinity::kNumeric;
  if (IsColumnOfKind(node, ColumnKind::kText, kinds)) node.affinity = Affinity::kText;
  if (IsColumnOfKind(node, ColumnKind::kOpaque, kinds)) ThrowInvalid(L"A shape or a blob can only be tested for null.");
  if (node.op == kIsNull && node.operands[0].op == kColumn) return;
  for (Expression& operand : node.operands) BindNode(operand, kinds);

  const auto is_date = [&](const Expression& operand) { return IsColumnOfKind(operand, ColumnKind::kDate, kinds); };
  if (IsComparison(node.op) && std::ranges::any_of(node.operands, is_date)) {
    for (Expression& operand : node.operands) ReadAsDate(operand.value);
    std::ranges::for_each(node.members, ReadAsDate);
  }
  for (Value& member : node.members) member = WithAffinity(std::move(member), node.operands[0].affinity);
  std::ranges::sort(node.members, [](const Value& a, const Value& b) { return Compare(a, b) < 0; });
}

}  // namespace

void Bind(Expression& expression, std::span<const ColumnKind> kinds) { BindNode(expression, kinds); }

}  // namespace kovu::sql
