/*
 * Presents the rows of a cost matrix through the COM-style result interfaces and handles their
 * place in documents. Lookups check their arguments and then ask the HybridRows base, where the
 * costs lie. Save writes just the frame of an empty matrix, while Load also steps over the full
 * matrices of older documents, so the two must keep the same order of fields.
 */
#include "travexor/search/od_cost_matrix_result.h"

#include "platform/framework/arrays.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "travexor/base/messages.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

void Skip(ObjectStream& stream, size_t count, size_t bytes_each) {
  // Dividing instead of multiplying keeps a huge count from overflowing, so a damaged count fails
  // here and not in the seek. `bytes_each` must not be 0.
  if (count > stream.Remaining() / bytes_each) ObjectStream::ThrowDamaged();
  stream.Seek(stream.Position() + count * bytes_each);
}

/// Older documents carry the whole matrix.
void SkipMatrix(ObjectStream& stream, int16_t version, size_t attribute_count) {
  // A location takes 8 + 5 * 4 = 28 bytes from version 1 on, and 24 before.
  const size_t location_bytes = sizeof(double) + (version >= 1 ? 5 : 4) * sizeof(int32_t);
  Skip(stream, attribute_count, sizeof(double));
  for (int side = 0; side < 2; ++side) Skip(stream, stream.ReadCount(), location_bytes);
  // A row has one number, a count and its entries; with two attributes an entry takes 4 + 2 * 8 =
  // 20 bytes.
  for (size_t rows = stream.ReadCount(); rows > 0; --rows) {
    stream.Read<int32_t>();
    Skip(stream, stream.ReadCount(), sizeof(int32_t) + attribute_count * sizeof(double));
  }
}

}  // namespace

void RZODCostMatrixResult::Setup(std::wstring_view name, IRZContextHelper* helper,
                                 std::vector<std::wstring> attribute_names, double no_value) {
  Setup(std::move(attribute_names), no_value);
  name_ = name;
  Link(helper);
}

void RZODCostMatrixResult::Link(IRZContextHelper* helper) {
  context_helper_ = helper;
  if (const Ref<IRZContext> context = helper ? Get(helper, &IRZContextHelper::get_Context) : nullptr) {
    dataset_reference_ = Get(context, &IRZContext::get_NetworkDatasetName);
  }
}

void* RZODCostMatrixResult::FindInterface(const Guid& iid) {
  // Gives the object itself for its own class id, so that module code can get from an interface to
  // the class.
  return iid == kClass.id ? this : Implements::FindInterface(iid);
}

HRESULT RZODCostMatrixResult::GiveIndex(IRZLocation* location, CurbApproach curb_approach, bool of_origin,
                                        int32_t* index) const {
  if (!location || !index) return E_POINTER;
  return Guard([&] {
    const LocationKey key = LocationKey::Of(location, curb_approach);
    *index = of_origin ? GetOriginIndex(key) : GetDestinationIndex(key);
    // A negative index means that the matrix has no such location; the caller gets it along with
    // E_FAIL.
    return *index < 0 ? E_FAIL : S_OK;
  });
}

HRESULT RZODCostMatrixResult::get_OriginIndex(IRZLocation* location, CurbApproach curb_approach, int32_t* index) {
  return GiveIndex(location, curb_approach, true, index);
}

HRESULT RZODCostMatrixResult::get_DestinationIndex(IRZLocation* location, CurbApproach curb_approach, int32_t* index) {
  return GiveIndex(location, curb_approach, false, index);
}

HRESULT RZODCostMatrixResult::get_Value(int32_t origin, int32_t destination, int32_t attribute, double* value) {
  const auto outside = [](int32_t index, size_t count) { return index < 0 || static_cast<size_t>(index) >= count; };
  if (!value) return E_POINTER;
  if (outside(origin, GetOriginCount()) || outside(destination, GetDestinationCount())) return E_INVALIDARG;
  if (!IsSetUp()) return E_UNEXPECTED;
  if (outside(attribute, AttributeNames().size())) return E_INVALIDARG;
  // A pair without a cost is a success that gives NoValue().
  return Give(value, GetCost(origin, destination, attribute).value_or(NoValue()));
}

HRESULT RZODCostMatrixResult::Initialize() {
  return SetError(E_NOTIMPL, Message::ResultInitializeDeprecated, IRZResult::kIid);
}

HRESULT RZODCostMatrixResult::Bind(IRZContextHelper* helper) {
  return helper ? Guard([&] { Link(helper); }) : E_INVALIDARG;
}

HRESULT RZODCostMatrixResult::AttachContext(IRZContext* context) {
  if (const Ref<IRZContextHelperImpl> helper = As<IRZContextHelperImpl>(context_helper_)) helper->put_Context(context);
  return Keep(is_valid_, true);
}

HRESULT RZODCostMatrixResult::Reset() {
  return Guard([&] { Clear(); });
}

HRESULT RZODCostMatrixResult::get_Context(Ref<IRZContext>* context) {
  return context_helper_ ? context_helper_->get_Context(context) : Give(context, nullptr);
}

HRESULT RZODCostMatrixResult::get_Properties(Ref<PropertySet>* properties) {
  return properties ? Guard([&] { *properties = Make<PropertySet>(); }) : E_INVALIDARG;
}

void RZODCostMatrixResult::Save(ObjectStream& stream) const {
  if (stream.WriteVersion(kVersion, {-1, -1, -1, 0, 1}) == kNotSaved) return;
  stream.Write(std::wstring(), int16_t{0}, int16_t{0});
  stream.WriteObject(nullptr);
  // An empty list of names also tells Load that no values per attribute follow.
  Make<StringArray>()->Save(stream);
  // The ranking attribute, and the numbers of origins, destinations and rows.
  stream.Write(0, 0, 0, 0);
}

void RZODCostMatrixResult::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersion);
  // Resets the base part alone; the members of this class follow one by one. It has to precede the
  // read of the ranking attribute below.
  static_cast<HybridRows&>(*this) = {};
  name_.clear();
  context_helper_.reset();
  dataset_reference_.reset();
  is_valid_ = false;

  stream.Read<std::wstring>();
  Skip(stream, 2, sizeof(int16_t));
  stream.ReadObject();
  const Ref<StringArray> attribute_names = Make<StringArray>();
  attribute_names->Load(stream);
  stream.Read(ranking_attribute_index_);
  // The old matrix is passed over, not kept, to leave the stream behind this object for whatever
  // is read next.
  SkipMatrix(stream, version, attribute_names->size());
}

}  // namespace kovu
