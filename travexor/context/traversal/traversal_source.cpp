/*
 * Sets a source's name, opens its dataset and stores its description together with its ID. Load
 * must read the fields in the order in which Save writes them.
 */
#include "travexor/context/traversal/traversal_source.h"

#include "platform/framework/object_stream.h"
#include "platform/store/table.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 0;

}  // namespace

HRESULT RZTraversalResultSource::put_Name(std::wstring_view name) {
  if (name.empty()) return E_INVALIDARG;
  return IsFree() ? Keep(description_.name, name) : E_FAIL;
}

HRESULT RZTraversalResultSource::get_Dataset(Ref<Table>* table) {
  if (!table) return S_OK;
  // Opens the dataset on each call. A source without one, or whose dataset is no table, gives null
  // and still succeeds.
  return Guard([&] { *table = description_.dataset ? As<Table>(description_.dataset->Open()) : nullptr; });
}

void RZTraversalResultSource::Save(ObjectStream& stream) const {
  if (stream.WriteVersion(kVersion, {kNotSaved}) == kNotSaved) return;
  // The flag is stored as 32 bits, and Load reads the same width.
  stream.Write(description_.name, id_, description_.type, int32_t{description_.is_network_source},
               description_.dataset);
}

void RZTraversalResultSource::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(description_.name, id_, description_.type);
  description_.is_network_source = stream.Read<int32_t>() != 0;
  stream.Read(description_.dataset);
}

}  // namespace kovu
