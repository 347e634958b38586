#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"

// The analysis context: everything that one network analysis reads and writes.

namespace kovu {

class DatasetName;
class Json;
class Messages;
class NetworkDataset;
class NetworkDescription;
class SpatialReference;
class Table;
class Workspace;
struct INamedSet;
struct IRZClassDefinition;
struct IRZClassHelper;
struct IRZClassLocators;
struct IRZLocator;
struct IRZResult;
struct IRZSolver;

/// Getters give null with S_OK for what is not set.
struct IRZContext : virtual IUnknown {
  static constexpr Iid<IRZContext> kIid{"{C719FA92-CD10-4FCD-AA0B-38921F1D40E9}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  /// That of the bound network dataset.
  virtual HRESULT get_SpatialReference(Ref<SpatialReference>* spatial_reference) = 0;
  virtual HRESULT get_Solver(Ref<IRZSolver>* solver) = 0;
  virtual HRESULT get_Agents(Ref<INamedSet>* agents) = 0;
  virtual HRESULT get_Result(Ref<IRZResult>* result) = 0;
  /// The analysis classes by class name; each is a Table.
  virtual HRESULT get_Classes(Ref<INamedSet>* classes) = 0;
  /// The default locator.
  virtual HRESULT get_Locator(Ref<IRZLocator>* locator) = 0;
  virtual HRESULT get_NetworkDataset(Ref<NetworkDataset>* network) = 0;
  virtual HRESULT get_NetworkDatasetName(Ref<DatasetName>* name) = 0;
  /// The class's own locator, or else the default one.
  virtual HRESULT GetClassLocator(std::wstring_view class_name, Ref<IRZLocator>* locator, bool* is_default) = 0;
  virtual HRESULT get_ClassLocators(Ref<IRZClassLocators>* locators) = 0;
};

/// How its owner sets a context up and keeps it current.
struct IRZContextEdit : virtual IUnknown {
  static constexpr Iid<IRZContextEdit> kIid{"{83FB4CBE-4F5C-451E-89BA-DB9F01244F4F}"};

  virtual HRESULT putref_Result(IRZResult* result) = 0;
  virtual HRESULT putref_Solver(IRZSolver* solver) = 0;
  virtual HRESULT putref_Locator(IRZLocator* locator) = 0;
  /// Gives the context a name, a workspace unless one was handed in, and a default locator. Without an element there is
  /// no locator and the answer is E_NOTIMPL, though the rest has been done.
  virtual HRESULT Initialize(std::wstring_view name, NetworkDescription* element) = 0;
  /// Binds locators, solver, result and agents to a network, or to none. S_FALSE when that changed any of them.
  virtual HRESULT Bind(NetworkDataset* network, Messages* messages) = 0;
  virtual HRESULT ClearInputClasses() = 0;
  /// Empties the classes that hold nothing but output, and resets the result.
  virtual HRESULT ClearOutputClasses() = 0;
  virtual HRESULT ResetClassLocators() = 0;
  /// Marks the result as no longer valid and tells the agents and the sinks.
  virtual HRESULT ContextChanged() = 0;
  virtual HRESULT SolveCompleted() = 0;
  /// Creates the class in the context's workspace. The caller adds it to the context's classes.
  virtual HRESULT CreateClass(IRZClassDefinition* definition, Ref<Table>* analysis_class) = 0;
  /// A null locator removes the class's own one.
  virtual HRESULT SetClassLocator(std::wstring_view class_name, IRZLocator* locator) = 0;
  virtual HRESULT putref_ClassLocators(IRZClassLocators* locators) = 0;
};

/// What the rest of the module, rather than its users, needs of a context.
struct IRZContextImpl : virtual IUnknown {
  static constexpr Iid<IRZContextImpl> kIid{"{035682EC-2EF1-4835-9086-C8670BB1854F}"};

  virtual HRESULT get_Workspace(Ref<Workspace>* workspace) = 0;
  /// Stops or resumes the row events of all in-memory classes.
  virtual HRESULT put_SuppressClassEvents(bool suppress) = 0;
  /// Takes over an analysis that already exists; `source` must answer IRZContextSource.
  virtual HRESULT InitializeFromSource(IUnknown* source) = 0;
  virtual HRESULT get_NetworkElement(Ref<NetworkDescription>* element) = 0;
  /// A context that owns its workspace deletes it when it goes.
  virtual HRESULT put_OwnsWorkspace(bool owns) = 0;
  /// Translate between a class's name and the name of its table. An unknown name is given back as it is.
  virtual HRESULT GetDatasetName(std::wstring_view class_name, std::wstring* dataset_name) = 0;
  virtual HRESULT GetClassName(std::wstring_view dataset_name, std::wstring* class_name) = 0;
  /// Makes the context keep its classes in a workspace that it does not own.
  virtual HRESULT putref_Workspace(Workspace* workspace) = 0;
  /// The input classes other than the barriers.
  virtual HRESULT get_InputClasses(std::vector<Ref<Table>>* classes) = 0;
  virtual HRESULT get_BarrierClasses(std::vector<Ref<Table>>* classes) = 0;
  /// Appends the rows of the source's classes to the classes of the same names, then takes over copies of its
  /// locators. Rows that fail leave the locators as they were.
  virtual HRESULT CopyClassDataFrom(IRZContext* source) = 0;
  virtual HRESULT get_ClassHelper(Ref<IRZClassHelper>* helper) = 0;
  /// The settings of all locators. With service names a class is called "point_barriers" rather than "barriers".
  virtual HRESULT GetLocateSettingsJSON(bool use_service_names, Json* settings) = 0;
  virtual HRESULT PutLocateSettingsJSON(const Json& settings, bool use_service_names) = 0;
};

/// What a context tells its sinks. Their answers are ignored.
struct IRZContextEvents : virtual IUnknown {
  static constexpr Iid<IRZContextEvents> kIid{"{104CE731-36A2-4540-A037-F7C6274A4AD7}"};

  virtual HRESULT OnContextChanged(IRZContext* context) = 0;
  virtual HRESULT OnSolveCompleted(IRZContext* context) = 0;
  virtual HRESULT OnNetworkDatasetChanged(IRZContext* context, NetworkDataset* previous) = 0;
};

/// Lets a result or an agent reach its context without keeping it alive.
struct IRZContextHelper : virtual IUnknown {
  static constexpr Iid<IRZContextHelper> kIid{"{2D3DD96F-F647-478B-B989-B710539152D6}"};

  virtual HRESULT get_Context(Ref<IRZContext>* context) = 0;
  /// A new object that matches GPS points to the network.
  virtual HRESULT CreateSnapToRoads(Ref<IUnknown>* snap_to_roads) = 0;
};

struct IRZContextHelperImpl : virtual IUnknown {
  static constexpr Iid<IRZContextHelperImpl> kIid{"{7C914325-592C-4F1D-B835-9C9AA4CC6EAA}"};

  /// Takes no reference.
  virtual HRESULT put_Context(IRZContext* context) = 0;
};

struct IRZContextFactory : virtual IUnknown {
  static constexpr Iid<IRZContextFactory> kIid{"{B8DBC89D-94CE-47CF-B503-B25EB8D50749}"};

  /// Makes the context of an IRZContextSource, binds it and hands it to that source.
  virtual HRESULT CreateContext(IUnknown* source) = 0;
};

/// The locator that one analysis class uses in place of the default one.
struct IRZClassLocator : virtual IUnknown {
  static constexpr Iid<IRZClassLocator> kIid{"{6BFE53DE-DF48-4C7A-8021-EE4A16F3013F}"};

  virtual HRESULT get_Name(std::wstring* class_name) = 0;
  virtual HRESULT put_Name(std::wstring_view class_name) = 0;
  virtual HRESULT get_Locator(Ref<IRZLocator>* locator) = 0;
  virtual HRESULT putref_Locator(IRZLocator* locator) = 0;
};

struct IRZClassLocators : virtual IUnknown {
  static constexpr Iid<IRZClassLocators> kIid{"{A5FA6FDC-E2DD-482A-A962-E730B192D3DF}"};

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Item(int32_t index, Ref<IRZClassLocator>* entry) = 0;
  virtual HRESULT Remove(int32_t index) = 0;
  /// Removes every entry.
  virtual HRESULT Reset() = 0;
  virtual HRESULT Add(IRZClassLocator* entry) = 0;
};

}  // namespace kovu
