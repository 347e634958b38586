/*
 * Gives each test its own project folder with the example town's database and a network made from
 * its template, along with helpers that change the streets and export results.
 */
#pragma once

#include <gmock/gmock.h>

#include "examples/town/town.h"
#include "platform/store/catalog.h"
#include "platform/store/workspace.h"
#include "tests/support/program/program.h"

namespace kovu::test {

/// A project with the example town in "town.lms". Its network exists but is not built.
class TownFolder : public ::testing::Test {
 protected:
  static constexpr char kNetwork[] = "town.lms/main/Streets_ND";

  void SetUp() override {
    town::WriteTown(*CreateWorkspace(project_ / "town.lms"));
    ASSERT_RUNS(project_, "CreateNetworkDatasetFromTemplate", TRAVEXOR_TOWN_TEMPLATE, "town.lms/main");
  }

  // Deletes whichever street the search returns first. The table must not be empty, since the row
  // is used unchecked.
  void DeleteAStreet() const { OpenTable(project_ / "town.lms/Streets")->Search()->Next()->Delete(); }

  std::string Export(const std::string& sublayer) const {
    const ProgramResult result = project_.Run({"export", sublayer});
    EXPECT_EQ(result.status, 0) << result;
    return result.out;
  }

  ProjectFolder project_;
};

}  // namespace kovu::test
