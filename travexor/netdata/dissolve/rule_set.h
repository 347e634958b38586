#pragma once

// The dissolve rules of a network: one comparator for each edge field whose value the network or its directions read,
// so that a joined edge evaluates as its pieces did.

#include <string>
#include <string_view>
#include <vector>

#include "platform/network/network_schema.h"
#include "travexor/netdata/dissolve/comparators.h"

namespace kovu {

/// A message that does not stop the dissolve.
struct DissolveWarning {
  uint16_t id;
  std::wstring text;
};

/// The rules of one edge source. A field gets at most one rule: the first that claims it, in the order of Build.
class DissolveRuleSet {
 public:
  /// The rules for the network's edge source. Throws HrException with the message of a rule that cannot be made, and
  /// E_UNEXPECTED when the network has no edge source.
  static DissolveRuleSet Build(const NetworkSchema& schema);

  DissolveComparators comparators;
  std::vector<DissolveWarning> warnings;

  bool IsFieldNameUsed(std::wstring_view name) const;

 private:
  DissolveRuleSet(const NetworkSchema& schema, const NetworkSource& edge_source)
      : schema_(&schema), edge_source_(&edge_source) {}

  void AddSourceFieldRules();
  void AddElevationRule();
  void AddGeneratedFieldRules();
  void AddAttributeRules();
  void AddLastRules();

  void AddOnewayRestrictionRule(const NetworkAttribute& attribute, const FieldEvaluator& along,
                                const FieldEvaluator& against);
  void AddFieldEvaluatorRules(const NetworkAttribute& attribute, const FieldEvaluator& along,
                              const FieldEvaluator& against);
  void AddSingleFieldRule(const NetworkAttribute& attribute, const std::wstring& along, const std::wstring& against);
  void AddMultiFieldRules(const NetworkAttribute& attribute, std::vector<std::wstring> along,
                          std::vector<std::wstring> against);
  bool AddConditionalCostRules(const NetworkAttribute& attribute, const FieldEvaluator& along,
                               const std::vector<std::wstring>& along_fields,
                               const std::vector<std::wstring>& against_fields);

  /// Adds an undirected duplication rule on the field unless it is empty or used.
  void AddDuplicationIfFree(const std::wstring& field);
  void Use(const std::wstring& name) { used_.push_back(name); }
  std::vector<std::wstring> FieldsRead(const FieldEvaluator& evaluator) const;
  std::vector<std::wstring> Unused(std::vector<std::wstring> names) const;

  const NetworkSchema* schema_;
  const NetworkSource* edge_source_;
  std::vector<std::wstring> used_;
};

}  // namespace kovu
