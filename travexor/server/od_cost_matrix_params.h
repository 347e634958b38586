/*
 * Keeps the inputs of one OD cost-matrix request and the switches for its answer, each behind a
 * put and get pair built on Keep and Give. After the solve,
 * RZServerODCostMatrixResults::FillFromContext reads the switches through the getters and copies a
 * class, or builds the matrix, only where its switch is on. The inputs and the switches are
 * independent of each other, so setting origins does not by itself bring them back in the answer.
 */
#pragma once

#include "travexor/interfaces/class_ids/server.h"
#include "travexor/server/solver_params.h"

namespace kovu {

/// An OD cost-matrix request: its origins, destinations and barriers, the settings of IRZODCostMatrixSolver and which
/// parts of the solve the answer holds: the lines or the matrix.
class RZServerODCostMatrixParams : public Implements<RZServerSolverParams, IRZServerODCostMatrixParams> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZServerODCostMatrixParams, L"RZServerODCostMatrixParams",
                                    ErrorSource::kNameAndHelp};

  /// A full matrix and straight lines, both asked of the solver.
  RZServerODCostMatrixParams();
  /// `settings` is a cost-matrix solver whose settings the request takes over.
  explicit RZServerODCostMatrixParams(Ref<IUnknown> settings);

  // The raw pointer is wrapped in a Ref before it goes to Keep, because that is the form in which
  // the member holds it. The other location setters follow the same pattern.
  HRESULT putref_Origins(IRZServerLocations* origins) override {
    return Keep(origins_, Ref<IRZServerLocations>(origins));
  }
  HRESULT get_Origins(Ref<IRZServerLocations>* origins) override { return Give(origins, origins_); }
  HRESULT putref_Destinations(IRZServerLocations* destinations) override {
    return Keep(destinations_, Ref<IRZServerLocations>(destinations));
  }
  HRESULT get_Destinations(Ref<IRZServerLocations>* destinations) override { return Give(destinations, destinations_); }
  // The three barrier kinds are separate inputs. Setting one leaves the other two as they were.
  HRESULT putref_Barriers(IRZServerLocations* barriers) override {
    return Keep(barriers_, Ref<IRZServerLocations>(barriers));
  }
  HRESULT get_Barriers(Ref<IRZServerLocations>* barriers) override { return Give(barriers, barriers_); }
  HRESULT putref_PolylineBarriers(IRZServerLocations* barriers) override {
    return Keep(polyline_barriers_, Ref<IRZServerLocations>(barriers));
  }
  HRESULT get_PolylineBarriers(Ref<IRZServerLocations>* barriers) override {
    return Give(barriers, polyline_barriers_);
  }
  HRESULT putref_PolygonBarriers(IRZServerLocations* barriers) override {
    return Keep(polygon_barriers_, Ref<IRZServerLocations>(barriers));
  }
  HRESULT get_PolygonBarriers(Ref<IRZServerLocations>* barriers) override { return Give(barriers, polygon_barriers_); }

  // While this is off, the results' line table stays null and no largest total is taken from the
  // lines.
  HRESULT put_ReturnODLines(bool value) override { return Keep(returns_.lines, value); }
  HRESULT get_ReturnODLines(bool* value) override { return Give(value, returns_.lines); }
  // Governs the copy of the origins class alone. The matrix brings its own list of origin object
  // IDs, with or without this copy.
  HRESULT put_ReturnOrigins(bool value) override { return Keep(returns_.origins, value); }
  HRESULT get_ReturnOrigins(bool* value) override { return Give(value, returns_.origins); }
  HRESULT put_ReturnDestinations(bool value) override { return Keep(returns_.destinations, value); }
  HRESULT get_ReturnDestinations(bool* value) override { return Give(value, returns_.destinations); }
  // Independent of ReturnODLines: the matrix is filled from the solver's result object and not
  // from the line rows, so either can be asked for alone, or both together.
  HRESULT put_ReturnODMatrix(bool value) override { return Keep(returns_.matrix, value); }
  HRESULT get_ReturnODMatrix(bool* value) override { return Give(value, returns_.matrix); }
  // Covers the "Barriers" class only; polyline and polygon barriers come back through their own
  // switches below.
  HRESULT put_ReturnBarriers(bool value) override { return Keep(returns_.barriers, value); }
  HRESULT get_ReturnBarriers(bool* value) override { return Give(value, returns_.barriers); }
  HRESULT put_ReturnPolylineBarriers(bool value) override { return Keep(returns_.polyline_barriers, value); }
  HRESULT get_ReturnPolylineBarriers(bool* value) override { return Give(value, returns_.polyline_barriers); }
  HRESULT put_ReturnPolygonBarriers(bool value) override { return Keep(returns_.polygon_barriers, value); }
  HRESULT get_ReturnPolygonBarriers(bool* value) override { return Give(value, returns_.polygon_barriers); }

  HRESULT InitializeFromLayer(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties,
                              bool populate_classes) override;
  HRESULT ValidateForSolve(IRZLayer* layer, IRZServerHost* host, IRZServerProperties* properties, Messages* messages,
                           TrackCancel* cancel) override;

  // A new member needs a place in both pairs, Save with Load and Serialize with Deserialize, or it
  // is lost in one of the two forms.
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  /// The kind came with the release of document version 4.
  std::wstring MinNamespaceSupported() const override;

 private:
  // Every switch starts off, so a part that nothing turns on is left out of the answer.
  struct Returns {
    bool lines = false;
    bool origins = false;
    bool destinations = false;
    bool matrix = false;
    bool barriers = false;
    bool polyline_barriers = false;
    bool polygon_barriers = false;
  };

  // Const, so it judges the switches as they stand and leaves them unchanged.
  void ValidateODOutputChoice(Messages* messages) const;

  Ref<IRZServerLocations> origins_;
  Ref<IRZServerLocations> destinations_;
  Ref<IRZServerLocations> barriers_;
  Ref<IRZServerLocations> polyline_barriers_;
  Ref<IRZServerLocations> polygon_barriers_;
  Returns returns_;
};

/// Fails, and logs, when the request or one of its origins asks for more destinations than
/// "ODCostMatrix_MaxDestinationsToFind" allows; a request without a count asks for all its destinations.
void ValidateDestinationCount(IRZContext& context, IRZServerProperties& properties, IRZServerHost* host);

}  // namespace kovu
