/*
 * Holds the two cutoffs of a hierarchy and moves them between numbers, text, a network's level
 * maxima, a binary stream and XML. put_Cutoff and the readers store numbers without judging them
 * as a pair. Problem does that afterwards, for SetAsText as well as for the type's ValidateValue.
 * Empty brings back the defaults and marks the value as empty.
 */
#include "travexor/gptools/framework/hierarchy_settings.h"

#include "platform/framework/object_stream.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/network_schema.h"
#include "travexor/gptools/framework/toolbox_messages.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 0;

bool IsRange(int32_t range) { return range == 1 || range == 2; }

}  // namespace

HRESULT GPRZHierarchySettings::put_Cutoff(int32_t range, int32_t rank) {
  if (!IsRange(range)) return DISP_E_BADINDEX;
  SetModified();
  empty_ = false;
  // The order is not checked here, since a change from 1 2 to 3 4 passes through 3 2.
  return Keep(cutoffs_[range - 1], rank);
}

HRESULT GPRZHierarchySettings::get_Cutoff(int32_t range, int32_t* rank) {
  return IsRange(range) ? Give(rank, cutoffs_[range - 1]) : DISP_E_BADINDEX;
}

HRESULT GPRZHierarchySettings::InitFromRanges(const NetworkSchema* network) {
  if (!network) return E_POINTER;
  // Comes before the size test, so a network with fewer than two level maxima leaves the defaults
  // 1 and 2 in place.
  Empty();
  if (network->hierarchy_level_maxima.size() < cutoffs_.size()) return E_INVALIDARG;
  std::copy_n(network->hierarchy_level_maxima.begin(), cutoffs_.size(), cutoffs_.begin());
  return S_OK;
}

GPMessage GPRZHierarchySettings::Problem() const {
  // Once the first cutoff is below the second, a first that is not negative makes the second
  // positive, so only the first needs the sign test. 2 2 fails here, and -1 3 on the next line.
  if (cutoffs_[0] >= cutoffs_[1]) return gp::Error(gp::msg::kHierarchyCutoffOrder);
  return cutoffs_[0] < 0 ? gp::Error(gp::msg::kHierarchyCutoffNegative) : GPMessage();
}

void GPRZHierarchySettings::Empty() {
  cutoffs_ = kDefaultCutoffs;
  empty_ = true;
}

std::wstring GPRZHierarchySettings::GetAsText() const {
  return empty_ ? L"" : Format(L"{} {}", cutoffs_[0], cutoffs_[1]);
}

GPMessage GPRZHierarchySettings::SetAsText(std::wstring_view text) {
  if (text.empty()) Empty();
  const GPMessage unreadable = text.empty() ? GPMessage() : ReadCutoffs(text);
  SetModified();
  empty_ = false;
  const GPMessage problem = Problem();
  return gp::IsError(problem) ? problem : unreadable;
}

GPMessage GPRZHierarchySettings::ReadCutoffs(std::wstring_view text) {
  std::vector<std::wstring> words = Split(text, L' ');
  // Missing words become empty and surplus ones are dropped, so 1 2 3 is read as 1 2.
  words.resize(cutoffs_.size());
  GPMessage message;
  for (size_t i = 0; i < cutoffs_.size(); ++i) {
    if (const std::optional<int32_t> rank = Variant(words[i]).TryInt32()) {
      cutoffs_[i] = *rank;
      continue;
    }
    // A bad first word resets both cutoffs before the second word is read: x 5 leaves 1 5. A bad
    // second word keeps the second cutoff as it was.
    if (i == 0) Empty();
    message =
        gp::Error(i == 0 && words[i].empty() ? gp::msg::kHierarchyCutoffMissing : gp::msg::kHierarchyCutoffNotWhole);
  }
  return message;
}

void GPRZHierarchySettings::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  SaveBase(stream);
  stream.Write(cutoffs_[0], cutoffs_[1]);
}

void GPRZHierarchySettings::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  LoadBase(stream);
  // The order has to match that in Save.
  stream.Read(cutoffs_[0], cutoffs_[1]);
}

void GPRZHierarchySettings::Serialize(XMLSerializeData& data) const {
  SerializeBase(data);
  if (!empty_) data.Add(L"MidToHighCutoff", cutoffs_[0]).Add(L"LowToMidCutoff", cutoffs_[1]);
}

void GPRZHierarchySettings::Deserialize(const XMLSerializeData& data) {
  DeserializeBase(data);
  // The flag belongs to the base class, so it is tested only after the base part has been read.
  if (empty_) return;
  data.Read(L"MidToHighCutoff", cutoffs_[0]);
  data.Read(L"LowToMidCutoff", cutoffs_[1]);
}

GPRZHierarchySettingsType::GPRZHierarchySettingsType()
    : DataType(L"GPRZHierarchySettings", Message::HierarchySettingsTypeTitle) {}

GPMessage GPRZHierarchySettingsType::ValidateValue(const gp::Value& value, const gp::Parameter&,
                                                   gp::Environment&) const {
  const Ref<GPRZHierarchySettings> settings = As<GPRZHierarchySettings>(&value);
  return settings ? settings->Problem() : WrongType(value);
}

}  // namespace kovu
