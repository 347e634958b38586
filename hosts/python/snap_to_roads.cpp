/*
 * Gives Python an object that matches GPS points to a network's roads, together with the results
 * of its solves and the exceptions it raises. A script builds the object over a network, changes
 * its settings, loads points and solves; settings, loads and solves go through `WithSnap`, which
 * lines them up on one `Turns` value per object. A solve hands back a separate result, whose
 * messages and exports are read without taking a turn. C++ failures of type `SnapToRoadsError`
 * become Python exceptions through a translator, which relies on classes that a Python snippet
 * defines in the module first.
 */
#include "hosts/python/snap_to_roads.h"

#include <pybind11/eval.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "hosts/python/interrupt.h"
#include "hosts/python/network.h"
#include "hosts/python/values.h"
#include "platform/com/class_registry.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/property_set.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_dataset.h"
#include "platform/network/travel_mode.h"
#include "platform/store/catalog.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/snap_to_roads.h"

namespace py = pybind11;

namespace kovu::python {
namespace {

/// The exceptions, by kind: SnapToRoadsError is the base of all four.
constexpr const char* kSnapErrors = R"(
class SnapToRoadsError(Error):
    """A failure of snapping to roads; `kind` tells which of the four it is."""

    def __init__(self, kind, message):
        super().__init__(-2147467259, message)
        self.kind = kind


class SnapToRoadsFailed(SnapToRoadsError):
    """Snapping failed for a reason that has no kind of its own."""


class TooManyPointsError(SnapToRoadsError):
    """The input holds more rows than the limit allows."""


class SnapToRoadsServiceError(SnapToRoadsError):
    """The failure code 0x8004513C."""


class InvalidSnapSettingError(SnapToRoadsError, ValueError):
    """A value given to a setting was refused."""


_SNAP_ERRORS = {0: SnapToRoadsFailed, 1: TooManyPointsError, 2: SnapToRoadsServiceError, 3: InvalidSnapSettingError}


def _snap_error(kind, message):
    return _SNAP_ERRORS[kind](kind, message)
)";

/// Never destroyed: it would outlive the interpreter.
py::object& SnapErrorFactory() {
  static py::object* factory = new py::object();
  return *factory;
}

/// The snap-to-roads object over a network given by its catalog path or as a NetworkDataset. Its calls take turns, so
/// that threads may share it; its results hold their own state.
class SnapToRoads {
 public:
  // The network comes as a plain Python object because it may be a path or a NetworkDataset.
  // `NetworkPathOf` reads it while the GIL is still held; the later work without the GIL then
  // needs only the C++ path and property set.
  SnapToRoads(const py::object& network, std::optional<int32_t> output_coordinate_system)
      : snap_(Create<IGPRZSnapToRoads>(CLSID_GPRZSnapToRoads)) {
    if (!snap_) throw HrException(E_UNEXPECTED, L"The module has no snap-to-roads object.");
    const std::wstring path = NetworkPathOf(network);
    Ref<PropertySet> environment = Make<PropertySet>();
    if (output_coordinate_system) {
      // Without a code the environment is still passed on, but empty.
      environment->SetProperty(L"outputCoordinateSystem",
                               Variant(Ref<IUnknown>(SpatialReference::FromCode(*output_coordinate_system))));
    }
    // No other thread knows the object yet. The network's database may have to wait for another process's lock.
    InterruptiblyWithoutGil([&] { snap_->Initialize(OpenNetworkDataset(path), environment); });
  }

  /// Calls `work` with the object, in its turn.
  template <class Work>
  auto WithSnap(Work&& work) const {
    // The `auto` return type drops references, so a caller gets a value and not a reference into
    // the shared object. Being const, this also serves the getters, which see the object as const.
    return InTurn(turns_, [&] { return work(*snap_); });
  }

  // The table is opened before the turn is taken, so a wait for its database does not hold up
  // other threads that use this object.
  void Load(const PathText& table, std::optional<int32_t> limit) {
    // The table's database may have to wait for another process's lock.
    const Ref<Table> points = InterruptiblyWithoutGil([&] { return OpenTable(table.text); });
    // With no limit given, the largest int32_t stands in for one.
    WithSnap([&](IGPRZSnapToRoads& snap) { snap.LoadPoints(kSnapInputPoints, points, limit.value_or(2147483647)); });
  }

  std::optional<std::wstring> TravelModeName() const {
    // A null mode becomes an empty optional, which Python sees as None.
    const Ref<TravelMode> mode = WithSnap([](IGPRZSnapToRoads& snap) { return snap.GetTravelMode(); });
    if (!mode) return std::nullopt;
    return mode->name;
  }

 private:
  Ref<IGPRZSnapToRoads> snap_;
  Turns turns_ = MakeTurns();
};

/// A property of the object whose getter and setter take their turns.
template <class Value, auto Getter, auto Setter>
void AddSnapProperty(py::class_<SnapToRoads>& snap, const char* name) {
  // Getter and Setter are template arguments, so the lambdas need no capture to reach them and
  // only `name` is passed at run time.
  AddSetting<Value>(
      snap, name,
      [](const SnapToRoads& self) {
        return self.WithSnap([](IGPRZSnapToRoads& object) { return Value((object.*Getter)()); });
      },
      [](SnapToRoads& self, Value value) {
        self.WithSnap([&](IGPRZSnapToRoads& object) { (object.*Setter)(std::move(value)); });
      });
}

// The `severity` asked for is a filter and differs from the severity in each tuple: filter 2 asks
// for errors, and an error's tuple carries 100. A result without a message list gives an empty
// list, never None.
py::list MessagesOf(const IGPRZSnapToRoadsResult& result, int32_t severity) {
  py::list list;
  if (const Ref<Messages> messages = result.GetMessages(severity)) {
    for (const GPMessage& message : messages->All()) {
      list.append(py::make_tuple(static_cast<int32_t>(message.severity), message.code, message.text));
    }
  }
  return list;
}

/// The module's exceptions of a failed snap to roads, each of its kind, and a function that raises one.
void AddSnapErrors(py::module_& module) {
  // Runs with the module's dictionary as its globals, so the classes become attributes of the
  // module. `Error` is looked up there as the base class, so it must be defined before this call.
  py::exec(kSnapErrors, module.attr("__dict__"));
  // The translator below calls this factory, so it is filled in before the translator is
  // registered.
  SnapErrorFactory() = module.attr("_snap_error");
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      // Only SnapToRoadsError is caught here; another exception leaves this function, and pybind11
      // offers it to the translators registered earlier.
      std::rethrow_exception(failure);
    } catch (const SnapToRoadsError& error) {
      // The kind picks the class from `_SNAP_ERRORS`, whose keys are 0 to 3: kind 1, for example,
      // makes a TooManyPointsError whose `kind` is 1.
      const py::object exception = SnapErrorFactory()(static_cast<int32_t>(error.kind()), error.what());
      // Raises the finished instance under its own class. Setting the class with a bare message
      // would not do, as `__init__` takes both a kind and a message.
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
    }
  });
  module.def(
      "_raise_snap_error",
      [](int32_t kind, const std::string& message) {
        // Thrown as the C++ exception, so that it takes the same way through the translator as a
        // real failure.
        throw SnapToRoadsError(static_cast<SnapToRoadsErrorKind>(kind), message);
      },
      "Raises the exception of a kind, as a failure of the snap-to-roads object would.");
}

}  // namespace

void AddSnapToRoads(py::module_& module) {
  AddSnapErrors(module);
  AddIntEnum(module, "SnapToRoadsOutput", {{"POINTS", kSnapOutputPoints}, {"LINES", kSnapOutputLines}});

  // Has no constructor for Python: scripts get a result only from C++, as from `solve`. The Ref
  // holder lets Python share ownership with C++ code that still holds the result.
  py::class_<IGPRZSnapToRoadsResult, Ref<IGPRZSnapToRoadsResult>>(module, "SnapToRoadsResult",
                                                                  "What one snap-to-roads solve produced.")
      .def_property_readonly("solveSucceeded", &IGPRZSnapToRoadsResult::GetSolveSucceeded)
      .def_property_readonly("hasUnsnappedPoints", &IGPRZSnapToRoadsResult::GetHasUnsnappedPoints)
      .def_property_readonly(
          "outputSpatialReferenceCode",
          [](const IGPRZSnapToRoadsResult& result) { return result.GetOutputSpatialReference()->FactoryCode(); })
      .def("messages", &MessagesOf, py::arg("severity") = 0,
           "(severity, code, text) of each message: 0 all, 1 warnings, 2 errors, 3 informative ones.")
      .def(
          "export",
          [](const IGPRZSnapToRoadsResult& result, int32_t output, const PathText& path) {
            result.Export(output, path.text);
          },
          py::arg("output"), py::arg("path"));

  py::class_<SnapToRoads> snap(module, "SnapToRoads", "Matches a GPS track to the roads of a network.");
  snap.def(py::init<const py::object&, std::optional<int32_t>>(), py::arg("network"),
           py::arg("output_coordinate_system") = py::none());
  // Does not fit AddSnapProperty, since the two sides differ: the getter takes the name out of a
  // TravelMode object, while the setter hands over text.
  AddSetting<std::wstring>(snap, "travelMode", &SnapToRoads::TravelModeName,
                           [](SnapToRoads& self, const std::wstring& text) {
                             self.WithSnap([&](IGPRZSnapToRoads& object) { object.SetTravelModeText(text); });
                           });
  using S = IGPRZSnapToRoads;
  AddSnapProperty<bool, &S::GetReturnLines, &S::SetReturnLines>(snap, "returnLines");
  AddSnapProperty<bool, &S::GetReturnLocationFields, &S::SetReturnLocationFields>(snap, "returnLocationFields");
  AddSnapProperty<std::wstring, &S::GetSettingsJson, &S::SetSettingsJson>(snap, "settings");
  AddSnapProperty<std::wstring, &S::GetRoadProperties, &S::SetRoadProperties>(snap, "roadProperties");
  // Lists are copied on their way to Python. Appending to the list that was read leaves the
  // setting as it was; a script has to assign the whole list.
  AddSnapProperty<std::vector<std::wstring>, &S::GetPointRoadPropertyNames, &S::SetPointRoadPropertyNames>(
      snap, "pointRoadProperties");
  AddSnapProperty<std::vector<std::wstring>, &S::GetLineRoadPropertyNames, &S::SetLineRoadPropertyNames>(
      snap, "lineRoadProperties");
  snap.def("pointsExtentDiagonal",
           [](const SnapToRoads& self) {
             return self.WithSnap([](IGPRZSnapToRoads& object) { return object.GetPointsExtentDiagonal(); });
           })
      .def("load", &SnapToRoads::Load, py::arg("points"), py::arg("limit") = py::none(),
           "Appends the GPS points of a table or feature class, by catalog path.")
      .def("solve", [](const SnapToRoads& self) {
        // The turn lasts for the whole solve, so a load or a changed setting from another thread
        // waits until it is over.
        return self.WithSnap([](IGPRZSnapToRoads& object) { return object.SnapToRoadsSolve(); });
      });
}

}  // namespace kovu::python
