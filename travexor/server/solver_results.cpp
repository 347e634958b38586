/*
 * Gives the server's solve answers their common behaviour: filling from a solved layer, and saving
 * and loading as a versioned stream or as XML. Fill is the entry point; BeginFill finds the
 * context and works out the omitted field names, then the derived answer's FillFromContext takes
 * over. Writers and readers of the stream must keep the same order, and both loaders call Reset
 * first. The metering values take part in neither form.
 */
#include "travexor/server/solver_results.h"

#include "platform/cartography/layer.h"
#include "platform/framework/object_stream.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/server_parameters.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 2;

// Version 1 added the solve's code and the layer token, version 2 the checksum.
constexpr SaveVersionTable kSaveVersions = {-1, -1, 0, 0, 1, 1, 1, 1, 2};

constexpr std::wstring_view kMessagesType = L"GPMessages";

// The leading flag keeps a missing list apart from an empty one: null writes only false, an empty
// list writes true and a count of zero. LoadMessages reads in exactly this order.
void SaveMessages(ObjectStream& stream, const Messages* messages) {
  stream.Write(messages != nullptr);
  if (!messages) return;
  const std::vector<GPMessage> all = messages->All();
  stream.WriteCount(all.size());
  for (const GPMessage& message : all) stream.Write(message.severity, message.code, message.text);
}

Ref<Messages> LoadMessages(ObjectStream& stream) {
  if (!stream.Read<bool>()) return nullptr;
  auto messages = Make<Messages>();
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    GPMessage message;
    stream.Read(message.severity, message.code, message.text);
    messages->Add(std::move(message));
  }
  return messages;
}

void SerializeMessages(XMLSerializeData messages_data, const Messages& messages) {
  messages_data.SetType(kMessagesType);
  for (const GPMessage& message : messages.All()) {
    messages_data.AddElement(L"GPMessage")
        .Add(L"Type", static_cast<int32_t>(message.severity))
        .Add(L"ErrorCode", message.code)
        .Add(L"Description", message.text);
  }
}

Ref<Messages> DeserializeMessages(const XMLSerializeData& messages_data) {
  auto messages = Make<Messages>();
  for (const XMLSerializeData& item : messages_data.Items()) {
    messages->Add({static_cast<Severity>(item.Get<int32_t>(L"Type")), item.Get<int32_t>(L"ErrorCode"),
                   item.Get<std::wstring>(L"Description")});
  }
  return messages;
}

}  // namespace

// The layer's name is taken first so that LayerName already works inside FillFromContext. A null
// context makes the lambda throw E_INVALIDARG. The clearing stands outside the guarded part, so
// that a failed fill lets go of the host and the name as well.
HRESULT RZServerSolverResults::Fill(IRZLayer* layer, IRZServerProperties* properties, IUnknown* request) {
  const HRESULT filled = Guard([&] {
    if (const Ref<carto::Layer> named = As<carto::Layer>(layer)) layer_name_ = named->Name();
    const Ref<IRZContext> context = BeginFill(layer, properties, request);
    if (!context) throw HrException(E_INVALIDARG, L"The solved layer has no analysis context.");
    FillFromContext(*context, request);
  });
  // The answer outlives the request that it answers, and holds nothing of the server's.
  log_host_ = nullptr;
  layer_name_.clear();
  return filled;
}

Ref<SpatialReference> RZServerSolverResults::OutputSpatialReferenceOf(IUnknown* request) {
  const auto params = As<IRZServerSolverParams>(request);
  return params ? Get(params, &IRZServerSolverParams::get_OutputSpatialReference) : nullptr;
}

Ref<IRZContext> RZServerSolverResults::BeginFill(IRZLayer* layer, IRZServerProperties* properties, IUnknown* request) {
  // Names from an earlier fill go first, since each early return below leaves the set as it is
  // here, empty.
  omitted_fields_.clear();
  const Ref<IRZContext> context = layer ? Get(layer, &IRZLayer::get_Context) : nullptr;
  if (!context || !request) return context;
  if (properties && Get(properties, &IRZServerProperties::GetBooleanProperty, L"ReturnAllFields", false)) {
    return context;
  }
  if (const Ref<NetworkDataset> network = Get(context, &IRZContext::get_NetworkDataset)) {
    omitted_fields_ = BuildOmittedFieldNames(*network, ReadResultFieldRequest(request));
  }
  return context;
}

// Returns the saved members and the metering values to the state of a new answer, with -1 for both
// metering numbers. The omitted names, log host and layer name belong to a fill and stay
// untouched.
void RZServerSolverResults::Reset() {
  map_image_ = nullptr;
  messages_ = nullptr;
  solve_error_code_ = 0;
  metering_object_count_ = -1;
  metering_cost_units_ = -1.0;
  layer_token_.clear();
  metering_task_name_.clear();
  checksum_.clear();
}

void RZServerSolverResults::SaveMembers(ObjectStream& stream) const {
  const int16_t version = stream.WriteVersion(kVersion, kSaveVersions);
  if (version == kNotSaved) return;
  SaveMessages(stream, messages_);
  stream.WriteObject(map_image_);
  if (version < 1) return;
  stream.Write(solve_error_code_, layer_token_);
  if (version < 2) return;
  stream.Write(checksum_);
}

void RZServerSolverResults::LoadMembers(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersion);
  // Members that an older stream lacks must not keep their former values. Loading version 1, for
  // example, reads the code and token but leaves the checksum empty, as Reset made it.
  Reset();
  messages_ = LoadMessages(stream);
  map_image_ = stream.ReadObject();
  if (version < 1) return;
  stream.Read(solve_error_code_, layer_token_);
  if (version < 2) return;
  stream.Read(checksum_);
}

void RZServerSolverResults::SerializeMembers(XMLSerializeData& data) const {
  if (map_image_) data.Add(L"MapImage", map_image_);
  if (messages_) SerializeMessages(data.AddElement(L"SolveMessages"), *messages_);
  // The two oldest namespaces know neither.
  if (data.Version() <= XmlNamespaceUtil::MapNamespaceToVersion(c_xml_ns_kovu_93)) return;
  data.Add(L"SolveErrorCode", solve_error_code_).Add(L"LayerToken", layer_token_);
}

void RZServerSolverResults::DeserializeMembers(const XMLSerializeData& data) {
  Reset();
  data.Read(L"MapImage", map_image_, L"MapImage");
  // The messages have their own reader, so their element is looked for by name. Without one the
  // list stays null from Reset; of several, the last would win.
  for (const XMLSerializeData& member : data.Items()) {
    if (member.Element().Name() == L"SolveMessages") messages_ = DeserializeMessages(member);
  }
  data.Read(L"SolveErrorCode", solve_error_code_);
  data.Read(L"LayerToken", layer_token_);
}

}  // namespace kovu
