/*
 * Loads an XML file of settings and merges the part for one solver into the classes of a context.
 * Apply finds the solver's element by name, then passes each class element that has a table in the
 * context to ConfigureClass. That sets field defaults on the table itself and match candidates on
 * its class definition, and stores the definition once at the end if either changed. The merge
 * only adds or replaces: nothing in the file can clear a default or remove a candidate.
 */
#include "travexor/solvers/framework/solver_configuration.h"

#include <algorithm>

#include "platform/framework/delimited_list.h"
#include "platform/framework/xml_document.h"
#include "travexor/solvers/framework/context_classes.h"
#include "travexor/solvers/framework/context_messages.h"
#include "travexor/solvers/framework/errors.h"

namespace kovu {
namespace {

// Only a parse error is translated, with its reason and position. Any other exception from loading
// passes through unchanged.
XmlDocument LoadConfiguration(const std::filesystem::path& file) {
  try {
    return XmlDocument::Load(file);
  } catch (const XmlParseError& error) {
    throw HrException(solver_error::kConfigurationNotParsed,
                      Message::ConfigurationNotParsed(error.reason, error.line, error.column));
  }
}

// A missing attribute reads as empty text, so the callers cannot tell it from one that is present
// but empty.
std::wstring AttributeOf(XmlNode node, std::wstring_view name) { return node.Attribute(name).value_or(L""); }

/// These two say whether they changed anything.
bool SetDefault(Table& table, Field field, const std::wstring& text) {
  // The text is converted to the field's type before it is compared: "5" for an integer field
  // whose default is 5 counts as no change. Empty text, or text that does not convert, leaves the
  // field alone.
  Variant value = text;
  if (text.empty() || Failed(value.TryChangeType(field.ValueType())) || value == field.default_value) return false;
  field.default_value = value;
  table.AlterField(field);
  return true;
}

bool AddCandidates(RZClassDefinition& definition, std::wstring_view field, std::wstring_view list) {
  std::vector<std::wstring> candidates = Get(definition, &IRZClassDefinition::get_FieldStringArray, field);
  const size_t known = candidates.size();
  for (std::wstring& name : DelimitedList(list, L";", {.trim = false})) {
    // The search covers names added in this loop too, so repeats are dropped: with "Name" known,
    // "Name;ID;ID" gives "Name", "ID" and the result true, as 2 > 1. Known names keep their places
    // in front. The comparison is exact, and spaces count because the list is not trimmed.
    if (std::ranges::find(candidates, name) == candidates.end()) candidates.push_back(std::move(name));
  }
  Check(definition.putref_FieldStringArray(field, candidates));
  return candidates.size() > known;
}

void ConfigureClass(XmlNode settings, Table& table, const ContextClassSet& classes) {
  const Ref<RZClassDefinition> definition = classes.DefinitionOf(table);
  bool changed = false;
  for (const XmlNode node : settings.Children()) {
    const int index = table.FindField(AttributeOf(node, L"name"));
    if (index < 0) continue;
    const Field field = (*table.GetFields())[index];
    // The |= runs both calls for each field; a short-circuiting || would skip the candidates once
    // a default had changed.
    changed |= SetDefault(table, field, AttributeOf(node, L"default_value"));
    changed |= AddCandidates(*definition, field.name, AttributeOf(node, L"match_candidates"));
  }
  if (changed) classes.StoreDefinition(table);
}

}  // namespace

void RZSolverConfiguration::Apply(std::wstring_view solver_name, IRZContext& context) const {
  const XmlDocument document = LoadConfiguration(file_);
  if (document.Root().Name() != L"RZConfiguration") {
    throw HrException(solver_error::kNotAConfiguration, Message::NotAConfigurationFile);
  }
  const std::vector<XmlNode> solvers = document.Root().Select(L"RZSolver");
  // Names are compared exactly, and the first element that matches wins. A solver that the file
  // does not mention leaves the context untouched.
  const auto solver = std::ranges::find(solvers, solver_name, [](XmlNode node) { return AttributeOf(node, L"name"); });
  if (solver == solvers.end()) return;

  const ContextClassSet classes(context);
  for (const XmlNode settings : solver->Select(L"RZClassDefinition")) {
    if (const Ref<Table> table = classes.Find(AttributeOf(settings, L"name")))
      ConfigureClass(settings, *table, classes);
  }
}

}  // namespace kovu
