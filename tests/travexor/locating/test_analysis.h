#pragma once

#include <gmock/gmock.h>

#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "travexor/context/context.h"
#include "travexor/locating/class_loader.h"
#include "travexor/locating/locator.h"

namespace kovu::test {

/// A context on a network, with the classes "Stops", "Barriers" and "PolygonBarriers". Its solver does nothing but
/// hand out `star`, with the first attribute as the impedance.
struct TestAnalysis {
  /// The classes are in memory unless a workspace is given.
  explicit TestAnalysis(NetworkDataset* network, Workspace* workspace = nullptr);

  Ref<Table> Class(std::wstring_view name) const;
  /// Makes the locator mind the restrictions and barriers of `star`.
  void Prepare() const { Check(locator->PrepareNavigator(context, nullptr, nullptr)); }
  LocateResult Locate(Geometry* point, CurbApproach approach = CurbApproach::kEitherSide) const {
    return Get(locator, &IRZLocator::LocateEx, point, approach);
  }
  Ref<RZClassLoader> LoaderFor(std::wstring_view class_name, Table* input) const;

  Ref<ForwardStar> star;
  Ref<RZContext> context;
  Ref<RZLocator> locator;
};

/// A table in memory with a shape field and those given.
Ref<Table> InputTable(GeometryType type, Ref<SpatialReference> reference, std::vector<Field> fields = {});

/// A built network of one edge source with the cost "Meters".
Ref<NetworkDataset> NetworkOfLines(const std::vector<Ref<Geometry>>& lines, std::string_view elevation = "none");

/// The name of the street of a test network on which a location lies; empty when it is not located.
std::string StreetOf(const TestNetwork& town, IRZLocation* location);

/// One line for each row: the values of these fields with commas between, numbers to two decimals and null as nothing.
std::vector<std::string> Listing(Table& table, std::initializer_list<std::wstring_view> fields);

}  // namespace kovu::test
