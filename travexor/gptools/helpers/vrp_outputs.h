#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/store/field.h"
#include "platform/store/row.h"
#include "travexor/interfaces/analysis_class.h"

// The answer of a vehicle routing solve as three datasets: the unassigned stops (depots with a problem and orders that
// were not served), the stops (served orders, depot visits and breaks in one table) and the routes. The schemas are
// made from the solver's class definitions; the writers copy the solved classes into tables made with them.

namespace kovu {

class Row;
class SpatialReference;
class Table;

/// StopType of the stops and unassigned stops.
enum class VrpStopType : int16_t { kOrder = 0, kDepot = 1, kBreak = 2 };

/// From the ObjectID of a row of an analysis class to that of the input feature it was loaded from.
using FeatureIdMap = std::unordered_map<int32_t, int32_t>;
/// From a depot's name, matched exactly, to the ObjectID of its input feature: depot visits have only the name.
using DepotNameIdMap = std::map<std::wstring, int32_t>;

// Each schema copies the fields it takes from the definition and throws E_UNEXPECTED for one that it lacks.

/// Which of their optional fields the stops tables get.
struct StopsFieldChoice {
  /// The orders' shape.
  bool shape = false;
  /// ORIG_FID, the input feature that each stop was loaded from.
  bool original_id = false;
};

/// ObjectID, Shape, Name, StopType, ViolatedConstraints, ViolatedConstraint_1 to _4, Status, ORIG_FID.
std::vector<Field> CreateUnassignedStopsFields(IRZClassDefinition& orders, StopsFieldChoice choice = {});
/// ObjectID, Shape, Name, PickupQuantities, DeliveryQuantities, StopType, the output fields of Orders but those that
/// start with "Cumul" and the numbered ones, ORIG_FID.
std::vector<Field> CreateStopsFields(IRZClassDefinition& orders, StopsFieldChoice choice = {});
/// ObjectID, Name, ViolatedConstraints, then every output field of Routes.
std::vector<Field> CreateRoutesFields(IRZClassDefinition& routes);
/// The routes fields with the class's shape field second, where the definition gives them none: the routes' lines.
std::vector<Field> CreateRouteLinesFields(IRZClassDefinition& routes, const Table& route_class);
/// The fixed fields of directions, with a polyline shape of no spatial reference.
std::vector<Field> CreateDirectionsFields();

/// Bit k for each of the four values that is the code k (modulo 32).
uint32_t ViolatedConstraintsOf(const Row& row, std::span<const int> fields);

/// The depots whose status is neither OK nor "not located on closest", then the orders that were not served; after a
/// failed solve, every order. The maps may be null, and a row that they lack gets a null ORIG_FID.
void WriteUnassignedStops(Table& orders, Table& depots, bool solve_succeeded, Table& output,
                          std::shared_ptr<const FeatureIdMap> order_ids = nullptr,
                          std::shared_ptr<const FeatureIdMap> depot_ids = nullptr);

/// The served orders, then every depot visit, then every break.
void WriteStops(Table& depot_visits, Table& orders, Table& breaks, Table& output,
                std::shared_ptr<const FeatureIdMap> order_ids = nullptr, const DepotNameIdMap* depot_ids = nullptr,
                std::shared_ptr<const FeatureIdMap> break_ids = nullptr);

/// Every route, its shape projected into `spatial_reference` unless that is null.
void WriteRoutes(Table& routes, Table& output, const SpatialReference* spatial_reference);

/// The values of up to nine quantity fields, parted by blanks: the first that is not a number ends the list. A
/// field that is absent (-1) is passed over.
std::wstring JoinQuantityValues(const Row& row, std::span<const int> fields);

}  // namespace kovu
