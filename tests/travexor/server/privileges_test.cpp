#include "travexor/server/privileges.h"

#include <gtest/gtest.h>

#include "tests/travexor/server/solved_layers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"

namespace kovu::test {
namespace {

constexpr std::wstring_view kRouting = L"premium:user:networkanalysis:routing";

TEST(CheckPrivilege, AnswersByTheServersSettingAndTheUsersPrivileges) {
  const auto checked = Make<Properties>(std::map<std::wstring, std::wstring>{{L"CheckPrivilege", L"true"}});
  const auto unchecked = Make<Properties>(std::map<std::wstring, std::wstring>{{L"CheckPrivilege", L"false"}});
  const auto unset = Make<Properties>();
  struct Case {
    IRZServerProperties* properties;
    std::wstring request_properties;
    HRESULT expected;
  };
  const Case cases[] = {
      {unchecked.get(), L"", S_FALSE},
      {unset.get(), L"{}", S_FALSE},
      {checked.get(), LR"({"privileges":["PREMIUM:USER:NETWORKANALYSIS:ROUTING"]})", S_OK},
      {checked.get(), LR"({"privileges":["premium:user:networkanalysis:servicearea", 7]})", kPrivilegeMissing},
      {checked.get(), LR"({"privileges":"premium:user:networkanalysis:routing"})", kPrivilegeMissing},
      {checked.get(), L"not json", kPrivilegeMissing},
      {checked.get(), L"", kPrivilegeMissing},
  };
  for (const Case& c : cases) {
    const RequestEnvironment environment{c.request_properties};
    EXPECT_EQ(CheckPrivilege(*c.properties, &environment, kRouting), c.expected) << ToUtf8(c.request_properties);
  }
  EXPECT_EQ(CheckPrivilege(*checked, nullptr, kRouting), E_UNEXPECTED);
}

TEST(SolverPrivilegeName, AsksForOptimisedRoutingWheneverTheStopsAreOrdered) {
  const auto route = Create<IRZSolver>(CLSID_RZRouteSolver);
  EXPECT_EQ(SolverPrivilegeName(*route), kRouting);
  ASSERT_OK(Require<IRZRouteSolver>(route)->put_FindBestSequence(true));
  EXPECT_EQ(SolverPrivilegeName(*route), L"premium:user:networkanalysis:optimizedrouting");

  const auto checked = Make<Properties>(std::map<std::wstring, std::wstring>{{L"CheckPrivilege", L"true"}});
  const RequestEnvironment routing_only{LR"({"privileges":["premium:user:networkanalysis:routing"]})"};
  EXPECT_EQ(CheckSolverPrivilege(*checked, &routing_only, *route), kPrivilegeMissing);
  ASSERT_OK(Require<IRZRouteSolver>(route)->put_FindBestSequence(false));
  EXPECT_EQ(CheckSolverPrivilege(*checked, &routing_only, *route), S_OK);
  EXPECT_EQ(CheckSolverPrivilege(*checked, &routing_only, *Make<PropertySet>()), E_UNEXPECTED);
}

class LimitProperties final : public Implements<Object, IRZServerProperties> {
 public:
  HRESULT GetBooleanProperty(std::wstring_view, bool fallback, bool* value) override { return *value = fallback, S_FALSE; }
  HRESULT GetIntegerProperty(std::wstring_view name, int32_t fallback, int32_t* value) override {
    *value = name == L"ServiceArea_MaxSolveTimeInMilliseconds" ? 60000 : fallback;
    return *value == fallback ? S_FALSE : S_OK;
  }
  HRESULT GetStringProperty(std::wstring_view, std::wstring_view fallback, std::wstring* value) override {
    return *value = fallback, S_FALSE;
  }
};

TEST(MaxSolveTimeMilliseconds, ReadsThePropertyOfTheSolversKind) {
  const auto properties = Make<LimitProperties>();
  EXPECT_EQ(MaxSolveTimeMilliseconds(*properties, CLSID_RZServiceAreaSolver), 60000);
  EXPECT_EQ(MaxSolveTimeMilliseconds(*properties, CLSID_RZRouteSolver), INT32_MAX);
  EXPECT_EQ(MaxSolveTimeMilliseconds(*properties, CLSID_RZVRPSolver), INT32_MAX);
}

}  // namespace
}  // namespace kovu::test
