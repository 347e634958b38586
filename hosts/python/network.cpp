#include "hosts/python/network.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/python/interrupt.h"
#include "hosts/python/values.h"
#include "platform/com/class_registry.h"
#include "platform/geometry/geometry.h"
#include "platform/network/network_dataset.h"
#include "platform/network/travel_mode.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/network_dataset.h"

namespace py = pybind11;

namespace kovu::python {
namespace {

using F = NetworkElementField;

constexpr std::pair<std::wstring_view, NetworkElementField> kFieldNames[] = {
    {L"EID", F::kEid},
    {L"SOURCEID", F::kSourceId},
    {L"SOURCEOID", F::kSourceOid},
    {L"FROMPOSITION", F::kFromPosition},
    {L"TOPOSITION", F::kToPosition},
    {L"DIRECTION", F::kDirection},
    {L"FROMJUNCTION", F::kFromJunction},
    {L"TOJUNCTION", F::kToJunction},
    {L"EDGEEIDS", F::kEdgeEids},
    {L"ISRESTRICTED", F::kIsRestricted},
    {L"COST", F::kCost},
    {L"TIME", F::kTime},
    {L"DISTANCE", F::kDistance},
};

py::object FieldValue(const NetworkElementRow& row, NetworkElementField field) {
  switch (field) {
    case F::kEid:
      return py::int_(row.eid);
    case F::kSourceId:
      return py::int_(row.source_id);
    case F::kSourceOid:
      return py::int_(row.source_oid);
    case F::kFromPosition:
      return py::float_(row.from_position);
    case F::kToPosition:
      return py::float_(row.to_position);
    case F::kDirection:
      return py::bool_(row.direction);
    case F::kFromJunction:
      return py::int_(row.from_junction);
    case F::kToJunction:
      return py::int_(row.to_junction);
    case F::kEdgeEids:
      return py::cast(row.edge_eids);
    case F::kIsRestricted:
      return py::bool_(row.is_restricted);
    case F::kCost:
      return VariantToPython(row.cost);
    case F::kTime:
      return VariantToPython(row.time);
    case F::kDistance:
      return VariantToPython(row.distance);
  }
  return py::none();
}

/// Rows as tuples: the fields in the order asked for, then the values of the attributes named.
class ElementCursor {
 public:
  ElementCursor(Ref<IGPRZNetworkElementCursor> cursor, const std::optional<std::vector<std::wstring>>& names,
                Turns turns)
      : cursor_(std::move(cursor)), turns_(std::move(turns)) {
    for (const std::wstring& name : names.value_or(std::vector<std::wstring>{})) {
      for (const auto& [known, field] : kFieldNames) {
        if (known == name) fields_.push_back(field);
      }
    }
  }

  /// A cursor read after its block has ended says so, as the cursors of results do.
  py::tuple Next() {
    // A row of this call's own: another thread that shares the cursor may take the next row while this one becomes
    // a tuple.
    NetworkElementRow row;
    const HRESULT code = InTurn(turns_, [&] {
      if (!cursor_) throw HrException(E_UNEXPECTED, L"The cursor has been closed.");
      return cursor_->NextRow(&row);
    });
    if (Call(code) == S_FALSE) throw py::stop_iteration();
    py::tuple values(fields_.size() + row.attribute_values.size());
    size_t i = 0;
    for (const NetworkElementField field : fields_) values[i++] = FieldValue(row, field);
    for (const Variant& value : row.attribute_values) values[i++] = VariantToPython(value);
    return values;
  }

  void Close() {
    InTurn(turns_, [&] { cursor_ = nullptr; });
  }

 private:
  Ref<IGPRZNetworkElementCursor> cursor_;
  Turns turns_;
  std::vector<NetworkElementField> fields_;
};

/// The area of interest: a polygon given by its ring of (x, y) pairs, or an extent (xmin, ymin, xmax, ymax), in the
/// network's spatial reference.
Ref<const Geometry> AreaFromPython(const py::object& area, const NetworkDataset& network) {
  if (area.is_none()) return nullptr;
  std::vector<Vertex> ring;
  try {
    if (py::isinstance<py::str>(area)) throw py::cast_error();
    const py::sequence items = area.cast<py::sequence>();
    if (items.size() == 4 && !py::isinstance<py::sequence>(items[0])) {
      const auto [x0, y0, x1, y1] = area.cast<std::array<double, 4>>();
      ring = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    } else {
      for (const py::handle point : items) {
        if (!py::isinstance<py::sequence>(point) || py::isinstance<py::str>(point) || py::len(point) != 2) {
          throw py::cast_error();
        }
        const auto [x, y] = point.cast<std::pair<double, double>>();
        ring.push_back({x, y});
      }
    }
  } catch (const py::builtin_exception&) {
    throw py::type_error("An area_of_interest is an extent (xmin, ymin, xmax, ymax) or a ring of (x, y) pairs.");
  }
  // A ring of one or two points, or of points on one line, meets nothing and would give no rows without a word. A
  // coordinate that is not a number is refused with the cursor's own text.
  Ref<Geometry> polygon = MakePolygon(ring, network.GetSpatialReference());
  if (polygon->Area() == 0) {
    throw HrException(E_INVALIDARG,
                      L"An area_of_interest encloses no area: give an extent whose corners differ in x and "
                      L"in y, or a ring of at least three points that are not on one line.");
  }
  return polygon;
}

/// The network dataset object of the module, with the network it describes.
class PythonNetworkDataset {
 public:
  explicit PythonNetworkDataset(const PathText& path) : path_(path.text) {
    // No other thread knows the object yet. The network's database may have to wait for another process's lock.
    InterruptiblyWithoutGil([&] {
      network_ = OpenNetworkDataset(path_);
      object_ = Create<IGPRZNetworkDataset>(CLSID_GPRZNetworkDataset);
      Call(object_->Initialize(network_));
    });
  }

  IGPRZNetworkDataset& object() const { return *object_; }
  /// The network's whole catalog path, which opens it from any folder: a solver object made from this object after
  /// the script changed its working folder opens this network, not another one of the same relative path, or none.
  std::wstring path() const {
    return network_ ? InTurn(turns_, [&] { return network_->CatalogPath(); }) : path_;
  }
  const NetworkDataset& network() const { return *network_; }
  const Turns& turns() const { return turns_; }

  py::dict TravelModes() const {
    py::dict modes;
    for (const TravelModeSettings& mode : Schema().travel_modes) {
      modes[py::cast(mode.name)] = py::cast(Make<TravelMode>(mode));
    }
    return modes;
  }

  /// The unit numbers of the network's attributes, by name.
  py::dict AttributeUnits() const {
    py::dict units;
    for (const NetworkAttribute& attribute : Schema().attributes) {
      units[py::cast(attribute.name)] = UnitsToPython(attribute.units);
    }
    return units;
  }

  Ref<TravelMode> DefaultTravelMode() const {
    const NetworkSchema schema = Schema();
    const TravelModeSettings* mode = schema.FindTravelMode(schema.default_travel_mode);
    return mode ? Make<TravelMode>(*mode) : nullptr;
  }

  /// None for a network never built, whose build time the object gives as the start of 1970: a build of that moment
  /// has its time.
  std::optional<OleDate> BuildTime() const {
    return InTurn(turns_, [&]() -> std::optional<OleDate> {
      OleDate time;
      Call(object_->get_BuildTime(&time));
      // The network as the object has just read it again.
      if (network_->State() == NetworkState::kEmpty) return std::nullopt;
      return time;
    });
  }

  ElementCursor OpenCursor(HRESULT (IGPRZNetworkDataset::*create)(const NetworkElementQuery&,
                                                                  Ref<IGPRZNetworkElementCursor>*),
                           std::optional<std::vector<std::wstring>> field_names,
                           std::vector<std::wstring> attribute_names, std::optional<OleDate> time,
                           std::optional<std::vector<int64_t>> eids, Ref<TravelMode> travel_mode,
                           const py::object& area) {
    NetworkElementQuery query{std::move(field_names), std::move(attribute_names), time,
                              std::move(eids),        std::move(travel_mode),     AreaFromPython(area, *network_)};
    Ref<IGPRZNetworkElementCursor> cursor;
    Call(InTurn(turns_, [&] { return (object_.get()->*create)(query, &cursor); }));
    return ElementCursor(std::move(cursor), query.field_names, turns_);
  }

 private:
  /// A copy of the description as it is now, which another program may have changed since the last call, as the
  /// object's own calls read it: a build in another thread may replace it.
  NetworkSchema Schema() const {
    return InTurn(turns_, [&] {
      Ref<IUnknown> now;
      Call(object_->get_NetworkDataset(&now));
      return network_->schema();
    });
  }

  std::wstring path_;
  Ref<NetworkDataset> network_;
  Ref<IGPRZNetworkDataset> object_;
  Turns turns_ = MakeTurns();
};

/// A getter of the network dataset object, as a read-only Python property.
template <class T, HRESULT (IGPRZNetworkDataset::*Getter)(T*)>
T Property(const PythonNetworkDataset& self) {
  T value{};
  Call(InTurn(self.turns(), [&] { return (self.object().*Getter)(&value); }));
  return value;
}

}  // namespace

std::wstring NetworkPathOf(const py::handle& network) {
  if (py::isinstance<PythonNetworkDataset>(network)) return network.cast<const PythonNetworkDataset&>().path();
  if (std::optional<std::wstring> path = PathFromPython(network)) return *path;
  throw py::type_error(
      "A network is given by its catalog path, such as 'city.lms/main/Streets_ND', or as a "
      "NetworkDataset.");
}

void AddNetworkDataset(py::module_& module) {
  AddIntEnum(module, "ElementType", {{"JUNCTION", 1}, {"EDGE", 2}, {"TURN", 3}});

  py::class_<TravelMode, Ref<TravelMode>>(module, "TravelMode", "A travel mode of a network.")
      .def_property_readonly("name", [](const TravelMode& mode) { return mode.name; })
      .def_property_readonly("impedance", [](const TravelMode& mode) { return mode.impedance_attribute; })
      .def_property_readonly("time_attribute_name", [](const TravelMode& mode) { return mode.time_attribute; })
      .def_property_readonly("distance_attribute_name", [](const TravelMode& mode) { return mode.distance_attribute; })
      .def_property_readonly("restrictions", [](const TravelMode& mode) { return mode.restrictions; })
      .def("__repr__", [](const TravelMode& mode) { return L"<TravelMode " + mode.name + L">"; })
      // Each read of a travel mode gives an object of its own: two are equal where all their settings are.
      .def("__eq__",
           [](const TravelMode& mode, const py::object& other) -> py::object {
             if (!py::isinstance<TravelMode>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
             return py::bool_(mode.settings() == other.cast<const TravelMode&>().settings());
           })
      .def("__hash__", [](const TravelMode& mode) { return py::hash(py::cast(mode.name)); });

  py::class_<ElementCursor>(module, "NetworkElementCursor", "The rows of a network's edges, junctions or turns.")
      .def("__iter__", [](ElementCursor& cursor) -> ElementCursor& { return cursor; })
      .def("__next__", &ElementCursor::Next)
      .def("__enter__", [](ElementCursor& cursor) -> ElementCursor& { return cursor; })
      .def("__exit__", [](ElementCursor& cursor, py::args) { cursor.Close(); });

  const auto cursor_arguments = [](auto create) {
    return [create](PythonNetworkDataset& self, std::optional<std::vector<std::wstring>> field_names,
                    std::optional<std::vector<std::wstring>> attribute_names, std::optional<OleDate> time,
                    std::optional<std::vector<int64_t>> eids, Ref<TravelMode> travel_mode, py::object area) {
      return self.OpenCursor(create, std::move(field_names), attribute_names.value_or(std::vector<std::wstring>{}),
                             time, std::move(eids), std::move(travel_mode), area);
    };
  };

  py::class_<PythonNetworkDataset>(module, "NetworkDataset",
                                   "A built network, by catalog path such as 'city.lms/main/Streets_ND'.")
      .def(py::init<const PathText&>(), py::arg("path"))
      .def_property_readonly("catalogPath", &PythonNetworkDataset::path)
      .def_property_readonly("built", &Property<bool, &IGPRZNetworkDataset::get_StatusFlag>)
      .def_property_readonly("build_time", &PythonNetworkDataset::BuildTime)
      .def_property_readonly("edge_count", &Property<int64_t, &IGPRZNetworkDataset::get_EdgeCount>)
      .def_property_readonly("junction_count", &Property<int64_t, &IGPRZNetworkDataset::get_JunctionCount>)
      .def_property_readonly("turn_count", &Property<int64_t, &IGPRZNetworkDataset::get_TurnCount>)
      .def_property_readonly("dataset_names",
                             &Property<std::vector<std::wstring>, &IGPRZNetworkDataset::get_DatasetNames>)
      .def_property_readonly("travel_modes", &PythonNetworkDataset::TravelModes)
      .def_property_readonly("default_travel_mode", &PythonNetworkDataset::DefaultTravelMode)
      .def_property_readonly("attribute_units", &PythonNetworkDataset::AttributeUnits)
      .def(
          "source_catalog_path",
          [](const PythonNetworkDataset& self, int32_t source_id) {
            return InTurn(self.turns(), [&] {
              Ref<IGPRZCatalogPath> path;
              const HRESULT code = self.object().get_SourceCatalogPath(source_id, &path);
              if (Failed(code) && !self.network().schema().FindSource(source_id)) {
                throw HrException(code, L"The network has no source with the ID " + std::to_wstring(source_id) + L".");
              }
              Call(code);
              std::optional<std::wstring> text;
              Call(path->get_CatalogPath(&text));
              return text;
            });
          },
          py::arg("source_id"))
      .def("edge_cursor", cursor_arguments(&IGPRZNetworkDataset::CreateEdgeCursor), py::arg("field_names") = py::none(),
           py::arg("attribute_names") = py::none(), py::arg("time") = py::none(), py::arg("eids") = py::none(),
           py::arg("travel_mode") = py::none(), py::arg("area_of_interest") = py::none())
      .def("junction_cursor", cursor_arguments(&IGPRZNetworkDataset::CreateJunctionCursor),
           py::arg("field_names") = py::none(), py::arg("attribute_names") = py::none(), py::arg("time") = py::none(),
           py::arg("eids") = py::none(), py::arg("travel_mode") = py::none(), py::arg("area_of_interest") = py::none())
      .def(
          "turn_cursor",
          [create = cursor_arguments(&IGPRZNetworkDataset::CreateTurnCursor)](
              PythonNetworkDataset& self, std::optional<std::vector<std::wstring>> field_names,
              std::optional<std::vector<std::wstring>> attribute_names, std::optional<std::vector<int64_t>> eids,
              Ref<TravelMode> travel_mode, py::object area) {
            return create(self, std::move(field_names), std::move(attribute_names), std::nullopt, std::move(eids),
                          std::move(travel_mode), std::move(area));
          },
          py::arg("field_names") = py::none(), py::arg("attribute_names") = py::none(), py::arg("eids") = py::none(),
          py::arg("travel_mode") = py::none(), py::arg("area_of_interest") = py::none())
      .def(
          "updateNetworkDefinition",
          [](PythonNetworkDataset& self, const PathText& catalog_path, std::optional<std::wstring> custom_evaluators,
             std::optional<std::wstring> custom_directions, bool rebuild, std::optional<std::wstring> service_id) {
            // A build orders the network's streets by METIS.
            std::optional<TerminationAfterMetis> termination;
            if (rebuild) termination.emplace();
            Call(InTurn(self.turns(), [&] {
              return self.object().UpdateNetworkDefinition(catalog_path.text, custom_evaluators, custom_directions,
                                                           rebuild, service_id);
            }));
          },
          py::arg("catalog_path") = PathText{}, py::arg("custom_evaluators") = py::none(),
          py::arg("custom_directions") = py::none(), py::arg("rebuild") = false, py::arg("service_id") = py::none())
      .def(
          "export_csv_files",
          [](PythonNetworkDataset& self, const PathText& folder, std::optional<OleDate> time,
             Ref<TravelMode> travel_mode) {
            Call(InTurn(self.turns(), [&] {
              return self.object().ExportCSVFiles(folder.text, time.value_or(OleDate{}), travel_mode);
            }));
          },
          py::arg("folder"), py::arg("time") = py::none(), py::arg("travel_mode") = py::none());
}

}  // namespace kovu::python
