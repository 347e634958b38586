#pragma once

#include <string>
#include <vector>

#include "platform/framework/persist.h"
#include "travexor/base/connection_point_container.h"
#include "travexor/context/class_helper.h"
#include "travexor/context/context_helper.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/context.h"

namespace kovu {

class FeatureDataset;
class PropertySet;
struct AnalysisDefinition;
struct IRZAgent;
struct IRZSolverImpl;
struct TableDefinition;

/// Everything that one network analysis needs and produces: its classes, solver, locators, agents and last result.
///
/// The classes lie either in an in-memory workspace that the context owns, or in a database that its owner handed in.
/// Nothing that the context holds holds it in turn.
class RZContext final : public Implements<ConnectionPointContainer<>, IRZContext, IRZContextEdit, IRZContextImpl,
                                          IPersistStream, IDocumentVersionSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZContext, L"RZContext", ErrorSource::kNameAndHelp};

  RZContext();
  ~RZContext() override;

  /// Leads to this context for as long as it lives.
  const Ref<RZContextHelper>& Helper() const { return context_helper_; }

  HRESULT get_Name(std::wstring* name) override { return Give(name, name_); }
  HRESULT get_SpatialReference(Ref<SpatialReference>* spatial_reference) override;
  HRESULT get_Solver(Ref<IRZSolver>* solver) override { return Give(solver, solver_); }
  HRESULT get_Agents(Ref<INamedSet>* agents) override { return Give(agents, agents_); }
  HRESULT get_Result(Ref<IRZResult>* result) override { return Give(result, result_); }
  HRESULT get_Classes(Ref<INamedSet>* classes) override { return Give(classes, classes_); }
  HRESULT get_Locator(Ref<IRZLocator>* locator) override { return Give(locator, locator_); }
  HRESULT get_NetworkDataset(Ref<NetworkDataset>* network) override { return Give(network, binding_.network); }
  HRESULT get_NetworkDatasetName(Ref<DatasetName>* name) override { return Give(name, binding_.name); }
  HRESULT GetClassLocator(std::wstring_view class_name, Ref<IRZLocator>* locator, bool* is_default) override;
  HRESULT get_ClassLocators(Ref<IRZClassLocators>* locators) override { return Give(locators, class_locators_); }

  HRESULT putref_Result(IRZResult* result) override;
  HRESULT putref_Solver(IRZSolver* solver) override;
  HRESULT putref_Locator(IRZLocator* locator) override;
  HRESULT Initialize(std::wstring_view name, NetworkDescription* element) override;
  HRESULT Bind(NetworkDataset* network, Messages* messages) override;
  HRESULT ClearInputClasses() override;
  HRESULT ClearOutputClasses() override;
  HRESULT ResetClassLocators() override { return class_locators_ ? class_locators_->Reset() : S_OK; }
  HRESULT ContextChanged() override;
  HRESULT SolveCompleted() override;
  HRESULT CreateClass(IRZClassDefinition* definition, Ref<Table>* analysis_class) override;
  HRESULT SetClassLocator(std::wstring_view class_name, IRZLocator* locator) override;
  HRESULT putref_ClassLocators(IRZClassLocators* locators) override { return Keep(class_locators_, locators); }

  HRESULT get_Workspace(Ref<Workspace>* workspace) override { return Give(workspace, workspace_); }
  HRESULT put_SuppressClassEvents(bool suppress) override;
  HRESULT InitializeFromSource(IUnknown* source) override;
  HRESULT get_NetworkElement(Ref<NetworkDescription>* element) override { return Give(element, binding_.element); }
  HRESULT put_OwnsWorkspace(bool owns) override { return Keep(owns_workspace_, owns); }
  HRESULT GetDatasetName(std::wstring_view class_name, std::wstring* dataset_name) override;
  HRESULT GetClassName(std::wstring_view dataset_name, std::wstring* class_name) override;
  HRESULT putref_Workspace(Workspace* workspace) override;
  HRESULT get_InputClasses(std::vector<Ref<Table>>* classes) override;
  HRESULT get_BarrierClasses(std::vector<Ref<Table>>* classes) override;
  HRESULT CopyClassDataFrom(IRZContext* source) override;
  HRESULT get_ClassHelper(Ref<IRZClassHelper>* helper) override { return Give(helper, class_helper_); }
  HRESULT GetLocateSettingsJSON(bool use_service_names, Json* settings) override;
  HRESULT PutLocateSettingsJSON(const Json& settings, bool use_service_names) override;

  void Save(ObjectStream& stream) const override;
  /// The loaded context owns its workspace and must be bound again. A load that fails changes nothing.
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override;

 private:
  /// The element may be set without a network.
  struct NetworkBinding {
    Ref<NetworkDataset> network;
    Ref<DatasetName> name;
    Ref<NetworkDescription> element;
  };

  struct ClassNames {
    std::wstring requested;
    std::wstring dataset;
  };

  /// Each answers whether it changed anything.
  bool BindLocators(NetworkDataset* network, Messages* messages);
  bool BindSolver(NetworkDescription* element, Messages* messages);
  void AttachAgents(NetworkDescription* element);
  std::vector<Ref<IRZAgent>> Agents() const;

  /// The classes, in order, whose definitions pass the test.
  std::vector<Ref<Table>> ClassesWhere(bool (*test)(IRZClassDefinition& definition)) const;
  /// Chooses the name of a new class's table, and the feature dataset to create it in.
  void Place(TableDefinition& table);

  /// A context of the same solver, with the rows of this one in the class layout of an older document.
  Ref<IRZContext> MakeDownlevelContext(DocumentVersion version, IRZSolverImpl& solver) const;

  void AdoptDefinition(const AnalysisDefinition& definition);
  void BindClasses(const AnalysisDefinition& definition);
  bool BindClass(const std::wstring& class_name, const std::vector<std::wstring>& datasets);

  std::wstring name_;
  Ref<Workspace> workspace_;
  bool owns_workspace_ = true;
  /// Holds the feature classes that are created in a workspace which the context does not own.
  Ref<FeatureDataset> feature_dataset_;
  NetworkBinding binding_;
  Ref<IRZSolver> solver_;
  Ref<IRZResult> result_;
  Ref<PropertySet> properties_;
  Ref<NamedSet> agents_;
  Ref<NamedSet> classes_;
  Ref<IRZLocator> locator_;
  Ref<IRZClassLocators> class_locators_;
  std::vector<ClassNames> class_names_;
  Ref<RZClassHelper> class_helper_ = Make<RZClassHelper>();
  Ref<RZContextHelper> context_helper_ = Make<RZContextHelper>(this);
};

}  // namespace kovu
