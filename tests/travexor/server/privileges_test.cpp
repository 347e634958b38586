/*
 * Checks how the server decides whether a user may solve, and for how long. CheckPrivilege weighs
 * the server's CheckPrivilege property against the privileges in the request's JSON, and
 * CheckSolverPrivilege does the same with the name that SolverPrivilegeName picks for a solver.
 */
#include "travexor/server/privileges.h"

#include <gtest/gtest.h>

#include "tests/travexor/server/solved_layers.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"

namespace kovu::test {
namespace {

constexpr std::wstring_view kRouting = L"premium:user:networkanalysis:routing";

TEST(CheckPrivilege, AnswersByTheServersSettingAndTheUsersPrivileges) {
  const auto checked = ServerProperties({{L"CheckPrivilege", L"true"}});
  const auto unchecked = ServerProperties({{L"CheckPrivilege", L"false"}});
  const auto unset = ServerProperties();
  struct Case {
    // A plain pointer: the references above own the properties and outlive the cases.
    IRZServerProperties* properties;
    std::wstring request_properties;
    HRESULT expected;
  };
  // S_FALSE means that no check was asked for, S_OK that the privilege was found. Once the check
  // is on, text that is empty, not JSON, or holds a string where a list belongs counts as having
  // no privilege.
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
  // Without an environment there is nothing to read privileges from, which is an error and not a
  // refusal.
  EXPECT_EQ(CheckPrivilege(*checked, nullptr, kRouting), E_UNEXPECTED);
}

TEST(SolverPrivilegeName, AsksForOptimisedRoutingWheneverTheStopsAreOrdered) {
  const auto route = Create<IRZSolver>(CLSID_RZRouteSolver);
  EXPECT_EQ(SolverPrivilegeName(*route), kRouting);
  ASSERT_OK(Require<IRZRouteSolver>(route)->put_FindBestSequence(true));
  EXPECT_EQ(SolverPrivilegeName(*route), L"premium:user:networkanalysis:optimizedrouting");

  const auto checked = ServerProperties({{L"CheckPrivilege", L"true"}});
  const RequestEnvironment routing_only{LR"({"privileges":["premium:user:networkanalysis:routing"]})"};
  // The same user is refused and then admitted as the solver's setting changes, so the name is
  // worked out anew on each call.
  EXPECT_EQ(CheckSolverPrivilege(*checked, &routing_only, *route), kPrivilegeMissing);
  ASSERT_OK(Require<IRZRouteSolver>(route)->put_FindBestSequence(false));
  EXPECT_EQ(CheckSolverPrivilege(*checked, &routing_only, *route), S_OK);
  // A property set is no solver, so there is no privilege name to check.
  EXPECT_EQ(CheckSolverPrivilege(*checked, &routing_only, *Make<PropertySet>()), E_UNEXPECTED);
}

TEST(MaxSolveTimeMilliseconds, ReadsThePropertyOfTheSolversKind) {
  const auto properties = ServerProperties({{L"ServiceArea_MaxSolveTimeInMilliseconds", L"60000"}});
  EXPECT_EQ(MaxSolveTimeMilliseconds(*properties, CLSID_RZServiceAreaSolver), 60000);
  // Without a property for its own kind a solver has no practical limit; the one for service areas
  // does not carry over.
  EXPECT_EQ(MaxSolveTimeMilliseconds(*properties, CLSID_RZRouteSolver), INT32_MAX);
  EXPECT_EQ(MaxSolveTimeMilliseconds(*properties, CLSID_RZVRPSolver), INT32_MAX);
}

}  // namespace
}  // namespace kovu::test
