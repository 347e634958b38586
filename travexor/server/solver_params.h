#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include "platform/framework/clone.h"
#include "platform/framework/json.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/server.h"
#include "travexor/interfaces/server_parameters.h"
#include "travexor/interfaces/solver.h"

namespace kovu {

class ObjectStream;
class SpatialReference;
struct IRZContext;

/// One solve request to the server: the layer and its inputs, the locator's snap tolerances, the solver's settings,
/// and the shape of the answer. The parameters of each solver kind derive from it.
///
/// The solver settings live in a private solver of the kind, which the object answers for through the solver's own
/// setting interfaces (IRZSolverDefinition, IRZSolverOverrides and the rest, listed in kSettingsInterfaces), so that
/// a request carries exactly the settings that a solver can hold. The status of the location fields
/// (LocationFieldsStatus) is the held solver's NetworkBuildHash: 0 on a new or reset object, -1 once a layer's settings
/// were copied into it; neither stored form keeps it.
class RZServerSolverParams
    : public ZFClone<Unknown, IRZServerSolverParams, IRZServerSolverParamsImpl, IXMLSerialize, IXMLVersionSupport> {
 public:
  HRESULT put_RZLayerName(std::wstring_view name) override { return Keep(layer_name_, name); }
  HRESULT get_RZLayerName(std::wstring* name) override { return Give(name, layer_name_); }
  HRESULT put_SnapTolerance(double tolerance) override { return Keep(snap_tolerance_, tolerance); }
  HRESULT get_SnapTolerance(double* tolerance) override { return Give(tolerance, snap_tolerance_); }
  HRESULT put_MaxSnapTolerance(double tolerance) override { return Keep(max_snap_tolerance_, tolerance); }
  HRESULT get_MaxSnapTolerance(double* tolerance) override { return Give(tolerance, max_snap_tolerance_); }
  HRESULT put_SnapToleranceUnits(int32_t units) override { return Keep(snap_tolerance_units_, units); }
  HRESULT get_SnapToleranceUnits(int32_t* units) override { return Give(units, snap_tolerance_units_); }
  HRESULT get_RZClassCandidateFieldMaps(Ref<IUnknown>* maps) override { return Give(maps, candidate_field_maps_); }
  HRESULT put_ReturnMap(bool value) override { return Keep(return_map_, value); }
  HRESULT get_ReturnMap(bool* value) override { return Give(value, return_map_); }
  HRESULT putref_MapDescription(IUnknown* description) override { return Keep(map_description_, description); }
  HRESULT get_MapDescription(Ref<IUnknown>* description) override { return Give(description, map_description_); }
  HRESULT putref_ImageDescription(IUnknown* description) override { return Keep(image_description_, description); }
  HRESULT get_ImageDescription(Ref<IUnknown>* description) override { return Give(description, image_description_); }
  HRESULT putref_OutputSpatialReference(SpatialReference* reference) override;
  HRESULT get_OutputSpatialReference(Ref<SpatialReference>* reference) override;
  HRESULT put_ReturnPartialResultsOnError(bool value) override { return Keep(return_partial_results_, value); }
  HRESULT get_ReturnPartialResultsOnError(bool* value) override { return Give(value, return_partial_results_); }
  HRESULT put_SaveLayerOnServer(bool value) override { return Keep(save_layer_on_server_, value); }
  HRESULT get_SaveLayerOnServer(bool* value) override { return Give(value, save_layer_on_server_); }
  HRESULT put_LayerToken(std::wstring_view token) override { return Keep(layer_token_, token); }
  HRESULT get_LayerToken(std::wstring* token) override { return Give(token, layer_token_); }
  HRESULT put_TravelMode(std::wstring_view travel_mode) override { return Keep(travel_mode_, travel_mode); }
  HRESULT get_TravelMode(std::wstring* travel_mode) override { return Give(travel_mode, travel_mode_); }
  HRESULT putref_TravelModeObject(IUnknown* travel_mode) override { return Keep(travel_mode_object_, travel_mode); }
  HRESULT get_TravelModeObject(Ref<IUnknown>* travel_mode) override { return Give(travel_mode, travel_mode_object_); }

  HRESULT put_ReturnGeometriesAsBinary(bool value) override { return Keep(return_binary_geometries_, value); }
  HRESULT get_ReturnGeometriesAsBinary(bool* value) override { return Give(value, return_binary_geometries_); }
  /// None: the kinds that have directions say otherwise.
  HRESULT GetDirectionsOutput(Ref<IUnknown>* output) override { return Give(output, Ref<IUnknown>()); }
  HRESULT InitializeFromLayer(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties,
                              bool populate_classes) override;
  HRESULT ValidateForSolve(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties, Messages* messages,
                           TrackCancel* cancel) override;
  HRESULT put_Checksum(std::wstring_view checksum) override { return Keep(checksum_, checksum); }
  HRESULT get_Checksum(std::wstring* checksum) override { return Give(checksum, checksum_); }
  HRESULT put_ReturnDirectionFeatureSets(bool value) override { return Keep(return_direction_features_, value); }
  HRESULT get_ReturnDirectionFeatureSets(bool* value) override { return Give(value, return_direction_features_); }
  HRESULT put_PreserveObjectID(bool value) override { return Keep(preserve_object_id_, value); }
  HRESULT get_PreserveObjectID(bool* value) override { return Give(value, preserve_object_id_); }
  HRESULT put_LocateSettings(const Json& settings) override { return Keep(locate_settings_, settings); }
  HRESULT get_LocateSettings(Json* settings) override { return Give(settings, locate_settings_); }
  HRESULT put_ReturnLayerPackage(bool value) override { return Keep(return_layer_package_, value); }
  HRESULT get_ReturnLayerPackage(bool* value) override { return Give(value, return_layer_package_); }

  /// The solver that holds the settings.
  IRZSolver& Settings() const;
  /// The units code of the impedance attribute, known once ValidateForSolve has run: 1 to 12 lengths, 20 to 23 times.
  int32_t ImpedanceUnits() const { return impedance_units_; }
  /// Whether the impedance is "WalkTime", or a restriction is "Walking".
  bool IsWalkingAnalysis() const;

  /// Switches the context's solver onto the hierarchy when the inputs of the two classes lie farther apart than
  /// `threshold`, or than `cutoff` would reach. Answers whether it did.
  bool ApplyForceHierarchyDistance(double threshold, int32_t threshold_units, IRZContext& context, Messages* messages,
                                   std::wstring_view first_class, std::wstring_view second_class, const Variant& cutoff,
                                   IRZServerHost* host);
  /// What the checks of a request read and where they tell: the layer's context, which they fill, the server's host,
  /// the service's limits and the solve's messages and cancel tracker.
  struct RequestChecks {
    IRZContext& context;
    IRZServerHost* host;
    IRZServerProperties& limits;
    Messages* messages;
    TrackCancel* cancel;
  };
  /// ApplyForceHierarchyDistance for the distance that the service sets for a kind, such as "Route" in
  /// "Route_ForceHierarchyBeyondDistance", in its units (metres unless given); nothing when it sets none.
  void ApplyForceHierarchyLimit(const RequestChecks& checks, std::wstring_view kind, std::wstring_view first_class,
                                std::wstring_view second_class, const Variant& cutoff);
  /// Turns the service's walking and forced-hierarchy distance limits into a cutoff of a route or closest-facility
  /// solver that does not use the hierarchy.
  void ApplyDistanceCutoffLimits(IRZContext& context, IRZServerProperties& properties, IRZServerHost* host);
  /// The cutoff in the impedance's units that reaches as far as `limit`; none for an impedance of neither length
  /// nor time.
  std::optional<double> CutoffOfDistance(IRZSolver& solver, double limit, Units limit_units) const;

 protected:
  /// `settings` is a new solver of the kind, whose settings the object takes over.
  explicit RZServerSolverParams(Ref<IUnknown> settings);
  RZServerSolverParams(const RZServerSolverParams& other);

  void* FindInterface(const Guid& iid) override;

  /// An input set of a request and the analysis class that it fills.
  struct RequestInput {
    std::wstring_view class_name;
    IRZServerLocations* locations;
    /// The service's limit of its count, after the kind's name, such as "MaxStops" in "Route_MaxStops".
    std::wstring_view limit;
    /// Inputs load in its order when they have it.
    std::wstring_view sort_field = {};
  };
  /// The three barrier sets that every kind takes.
  struct RequestBarriers {
    IRZServerLocations* points;
    IRZServerLocations* lines;
    IRZServerLocations* polygons;
  };
  /// Replaces the rows of the barrier classes and of each class of `inputs` with their input sets, in that order, each
  /// held to the service's limit for `kind`, such as "Route". When rows that the request leaves to the layer were
  /// located on another build of the network, the solver is told so, for its solve to locate every row again.
  void LoadRequestInputs(const RequestChecks& checks, std::wstring_view kind, const RequestBarriers& barriers,
                         std::initializer_list<RequestInput> inputs) const;

  /// The members of every kind, for the kinds' own Save and Load, which write their own version first.
  void SaveMembers(ObjectStream& stream) const;
  void LoadMembers(ObjectStream& stream);
  /// The same for the kinds' XML, which set their type first; the document's version decides what it holds.
  void SerializeMembers(XMLSerializeData& data) const;
  void DeserializeMembers(const XMLSerializeData& data);

 private:
  void ResetToDefaults();
  void CheckKeywords() const;
  void TakeSettings(Ref<IUnknown> settings);

  std::wstring layer_name_;
  double snap_tolerance_ = 50;
  double max_snap_tolerance_ = 5000;
  int32_t snap_tolerance_units_ = 9;
  Ref<IUnknown> candidate_field_maps_;
  bool return_map_ = false;
  Ref<IUnknown> map_description_;
  Ref<IUnknown> image_description_;
  Ref<SpatialReference> output_spatial_reference_;
  bool return_binary_geometries_ = false;
  bool return_partial_results_ = false;
  bool save_layer_on_server_ = false;
  std::wstring layer_token_;
  std::wstring travel_mode_;
  Ref<IUnknown> travel_mode_object_;
  std::wstring checksum_;
  bool return_direction_features_ = false;
  bool preserve_object_id_ = false;
  Json locate_settings_;
  bool return_layer_package_ = false;
  int32_t impedance_units_ = 0;
  /// The build on which the rows of the layer were located, as its solver said before the request's settings were
  /// laid onto it.
  int32_t layer_located_on_ = 0;
  /// The aggregated solver.
  Ref<IUnknown> settings_;
};

/// Copies the settings that every solver kind has, with the rules of the server: towards the solver (`to_solver`) an
/// empty impedance and the hierarchy's levels are not copied; towards a request they are. Either way the target is
/// left with -1 (kInputsArePrepared) as the build of its inputs' locations.
void CopySolverDefinition(IUnknown& source, IUnknown& target, bool to_solver);

/// The copy of a layer's default parameters that one request lays its own over. It keeps what is read from the layer
/// alone, such as whether the layer's solver has directions enabled, which the saved form of the parameters leaves out.
Ref<IRZServerSolverParams> CopyForRequest(const IRZServerSolverParams& defaults);

}  // namespace kovu
