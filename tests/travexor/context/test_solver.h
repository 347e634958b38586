#pragma once

#include <string>
#include <vector>

#include "platform/framework/object_stream.h"
#include "platform/network/network_dataset.h"
#include "travexor/context/context.h"
#include "travexor/interfaces/solver.h"

namespace kovu::test {

/// A definition whose first field is the object ID.
Ref<RZClassDefinition> Define(RZClassDefinition::Header header, std::vector<Field> fields);

/// A solver that does nothing but lay out contexts:
///
///     Stops     input points    Name, RouteName (group), Sequence, Side (0 to 2; from version 4, 0 to 3), Note (from
///     4) Barriers  input points    Name Routes    output lines    Name Pairs     input table     Name (from version 4)
class TestSolver final : public Implements<Object, IRZSolver, IRZSolverImpl, IPersistStream, IDocumentVersionSupport> {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("TestSolver"), L"TestSolver"};

  /// In memory unless a workspace is given. It has no locator.
  Ref<RZContext> NewContext(Workspace* workspace = nullptr, int32_t version = 340);

  std::wstring name = L"Test Solver";
  HRESULT bind_answer = S_OK;
  int binds = 0;

  HRESULT get_Name(std::wstring* result) override { return Give(result, name); }
  HRESULT get_ClassDefinitions(Ref<INamedSet>* definitions) override;
  HRESULT Bind(IRZContext*, NetworkDescription*, Messages*) override {
    ++binds;
    return bind_answer;
  }
  HRESULT CreateContextForVersion(NetworkDescription*, std::wstring_view, int32_t version, bool,
                                  Ref<IRZContext>* context) override {
    return Guard([&] { *context = NewContext(nullptr, version); });
  }
  void Save(ObjectStream& stream) const override { stream.Write(name); }
  void Load(ObjectStream& stream) override { stream.Read(name); }
  bool IsSupportedAtVersion(DocumentVersion) const override { return true; }

  HRESULT get_DisplayName(std::wstring*) override { return E_NOTIMPL; }
  HRESULT get_CanUseHierarchy(bool*) override { return E_NOTIMPL; }
  HRESULT get_CanAccumulateAttributes(bool*) override { return E_NOTIMPL; }
  HRESULT get_Properties(Ref<PropertySet>*) override { return E_NOTIMPL; }
  HRESULT get_Output(Ref<IUnknown>*) override { return E_NOTIMPL; }
  HRESULT CheckLayer(IUnknown*, bool*) override { return E_NOTIMPL; }
  HRESULT Solve(IRZContext*, Messages*, TrackCancel*, bool*) override { return E_NOTIMPL; }
  HRESULT CreateContext(NetworkDescription*, std::wstring_view, Ref<IRZContext>*) override { return E_NOTIMPL; }
  HRESULT UpdateContext(IRZContext*, NetworkDescription*, Messages*) override { return E_NOTIMPL; }
  HRESULT get_ResultKindKeyword(std::wstring*) override { return E_NOTIMPL; }
  HRESULT EstimateOutputCount(IRZContext*, int32_t*) override { return E_NOTIMPL; }
  HRESULT GetSolveStatistics(SolveStatistics*) override { return E_NOTIMPL; }
  HRESULT CreateNavigator(IRZContext*, Ref<IRZNavigator>*) override { return E_NOTIMPL; }
  HRESULT CreateContextInWorkspace(NetworkDescription*, std::wstring_view, Workspace*, IRZContext*,
                                   Ref<IRZContext>*) override {
    return E_NOTIMPL;
  }
  HRESULT UpdateContextForVersion(IRZContext*, NetworkDescription*, int32_t, Messages*) override { return E_NOTIMPL; }
  HRESULT ShareBarriers(Table*, Table*, Table*, double, double) override { return E_NOTIMPL; }
  HRESULT CopyDefinitionTo(IRZSolverDefinition*) override { return E_NOTIMPL; }
  HRESULT RunSolve(IRZContext*, Messages*, TrackCancel*, bool*) override { return E_NOTIMPL; }
  HRESULT GetOutputAttributeFieldNames(IRZContext*, TraversalFields*) override { return E_NOTIMPL; }
  HRESULT put_CallerText(std::wstring_view) override { return E_NOTIMPL; }
};

Ref<Table> ClassOf(IRZContext& context, std::wstring_view name);

/// Five stops on two routes and none, out of order and with a gap in their IDs; a barrier; a route.
void Fill(IRZContext& context);

/// One line for each row: its values with commas between, a point as "x y" and null as nothing.
std::vector<std::string> Lines(Cursor& rows);
inline std::vector<std::string> Lines(IRZContext& context, std::wstring_view name) {
  return Lines(*ClassOf(context, name)->Search());
}

/// A network in memory, not built, of the edge sources "Streets" and "Paths".
Ref<NetworkDataset> TwoSourceNetwork();

}  // namespace kovu::test
