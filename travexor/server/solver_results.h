#pragma once

#include <string>

#include "platform/framework/clone.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/server.h"
#include "travexor/interfaces/server_results.h"
#include "travexor/server/result_record_sets.h"

namespace kovu {

class ObjectStream;
class SpatialReference;
struct IRZContext;

/// What every solve answer of the server holds: the messages, a map picture, the solve's code, the saved layer's
/// token, the stops' checksum, the metering values, and the output fields that its record sets leave out. The answers
/// of each solver kind derive from it, save their own version first and then call SaveMembers, and so on.
class RZServerSolverResults : public ZFClone<Unknown, IRZServerSolverResults, IRZServerSolverResultsImpl,
                                             IDocumentVersionSupport, IXMLSerialize, IXMLVersionSupport> {
 public:
  HRESULT get_MapImage(Ref<IUnknown>* image) override { return Give(image, map_image_); }
  HRESULT get_SolveMessages(Ref<Messages>* messages) override { return Give(messages, messages_); }
  HRESULT get_SolveErrorCode(int32_t* code) override { return Give(code, solve_error_code_); }
  HRESULT get_LayerToken(std::wstring* token) override { return Give(token, layer_token_); }

  HRESULT putref_MapImage(IUnknown* image) override { return Keep(map_image_, image); }
  HRESULT putref_SolveMessages(Messages* messages) override { return Keep(messages_, messages); }
  HRESULT put_SolveErrorCode(int32_t code) override { return Keep(solve_error_code_, code); }
  HRESULT put_LayerToken(std::wstring_view token) override { return Keep(layer_token_, token); }
  /// Builds the omitted field names, then the answers of each kind fill the rest from the solved layer's context.
  HRESULT Fill(IRZLayer* layer, IRZServerProperties* properties, IUnknown* request) final;
  HRESULT putref_LogHost(IRZServerHost* host) override { return Keep(log_host_, host); }
  HRESULT put_Directions(IUnknown*, IUnknown*) override { return S_OK; }

  HRESULT get_MeteringCostUnits(double* units) override { return Give(units, metering_cost_units_); }
  HRESULT get_MeteringNumObjects(int64_t* count) override { return Give(count, metering_object_count_); }
  HRESULT get_MeteringTaskName(std::wstring* name) override { return Give(name, metering_task_name_); }
  HRESULT put_MeteringCostUnits(double units) override { return Keep(metering_cost_units_, units); }
  HRESULT put_MeteringNumObjects(int64_t count) override { return Keep(metering_object_count_, count); }
  HRESULT put_MeteringTaskName(std::wstring_view name) override { return Keep(metering_task_name_, name); }

  HRESULT put_Checksum(std::wstring_view checksum) override { return Keep(checksum_, checksum); }
  HRESULT get_Checksum(std::wstring* checksum) override { return Give(checksum, checksum_); }

  HRESULT put_DirectionPoints(const Variant&) override { return E_NOTIMPL; }
  HRESULT get_DirectionPoints(Variant*) override { return E_NOTIMPL; }
  HRESULT put_DirectionLines(const Variant&) override { return E_NOTIMPL; }
  HRESULT get_DirectionLines(Variant*) override { return E_NOTIMPL; }

  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 2; }
  std::wstring MinNamespaceSupported() const override { return std::wstring(c_xml_ns_kovu_92); }
  /// The answers of every kind are always to be saved.
  bool IsDirty() const override { return true; }

  const OmittedFieldNames& OmittedFields() const { return omitted_fields_; }

 protected:
  RZServerSolverResults() = default;

  void SaveMembers(ObjectStream& stream) const;
  /// Throws E_FAIL, before any change, for a version newer than this program writes.
  void LoadMembers(ObjectStream& stream);
  void SerializeMembers(XMLSerializeData& data) const;
  void DeserializeMembers(const XMLSerializeData& data);

  /// The context of the solved layer, and the omitted field names for it and the request. "ReturnAllFields" among the
  /// server's properties leaves none out.
  Ref<IRZContext> BeginFill(IRZLayer* layer, IRZServerProperties* properties, IUnknown* request);

  /// What the answers of one kind take from a solved context, at the request's settings.
  virtual void FillFromContext(IRZContext& context, IUnknown* request) = 0;
  /// The request's output spatial reference; null keeps that of the classes.
  static Ref<SpatialReference> OutputSpatialReferenceOf(IUnknown* request);

  int32_t SolveErrorCode() const { return solve_error_code_; }
  /// While a fill runs: where it logs, null without a host, and the name of the solved layer.
  IRZServerHost* LogHost() const { return log_host_.get(); }
  const std::wstring& LayerName() const { return layer_name_; }
  /// Leaves `name` out of the record sets built after this, and keeps it among the omitted names.
  void OmitField(std::wstring name) { omitted_fields_.insert(std::move(name)); }

 private:
  void Reset();

  Ref<Messages> messages_;
  Ref<IUnknown> map_image_;
  int32_t solve_error_code_ = 0;
  std::wstring layer_token_;
  double metering_cost_units_ = -1.0;
  int64_t metering_object_count_ = -1;
  std::wstring metering_task_name_;
  std::wstring checksum_;
  OmittedFieldNames omitted_fields_;
  Ref<IRZServerHost> log_host_;
  std::wstring layer_name_;
};

}  // namespace kovu
