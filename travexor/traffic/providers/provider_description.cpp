/*
 * Reads the provider description file into plain lists of speed and incident providers. The SAX
 * handler builds one provider and one region at a time and attaches each to its parent when its
 * element ends. `TrafficProvidersFile` supplies the path of the installed file or of the one set
 * in its place.
 */
#include "travexor/traffic/providers/provider_description.h"

#include <cwctype>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "travexor/traffic/providers/sax_reader.h"
#include "travexor/traffic/providers/traffic_provider.h"

namespace kovu {
namespace {

// Gives a value only for plain digits that fit in 32 bits; a sign, a blank, a fraction or an empty
// text counts as not given.
std::optional<uint32_t> Minutes(const SaxAttributes& attributes, std::wstring_view name) {
  const std::optional<std::wstring> text = attributes.Find(name);
  if (!text || text->empty() || !std::ranges::all_of(*text, [](wchar_t c) { return std::iswdigit(c) != 0; })) {
    return std::nullopt;
  }
  // The largest 32-bit value, 4294967295, has ten digits. The length limit keeps `stoull` from
  // overflowing, and the check below it turns down ten-digit values such as 4294967296.
  if (text->size() > 10) return std::nullopt;
  const uint64_t value = std::stoull(std::string(text->begin(), text->end()));
  if (value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The three private members say where the read stands: the list of the open section, the open
// provider and the open region. Each is empty outside its element, which is how misplaced elements
// are recognised.
class ProvidersReader final : public SaxContentHandler {
 public:
  TrafficProviders providers;

  void StartElement(std::wstring_view qname, const SaxAttributes& attributes) override {
    if (EqualsNoCase(qname, L"UpdateTrafficData")) {
      target_ = &providers.speed_providers;
    } else if (EqualsNoCase(qname, L"UpdateTrafficIncidents")) {
      target_ = &providers.incident_providers;
    } else if (qname == L"provider") {
      // Section names match in any case, but "provider", "region" and "feed" must be in lower
      // case.
      StartProvider(attributes);
    } else if (qname == L"region" && provider_) {
      region_ = std::make_shared<TrafficRegionEntry>(attributes.Find(L"name").value_or(L""),
                                                     attributes.Find(L"mstimezone").value_or(L""));
    } else if (qname == L"feed" && region_) {
      AddFeed(attributes);
    }
  }

  void Characters(std::wstring_view) override {}

  void EndElement(std::wstring_view qname) override {
    if (EqualsNoCase(qname, L"UpdateTrafficData") || EqualsNoCase(qname, L"UpdateTrafficIncidents")) {
      target_ = nullptr;
    } else if (qname == L"provider") {
      // A provider outside both sections has no list to go to and is dropped here.
      if (provider_ && target_ != nullptr) target_->push_back(std::move(*provider_));
      provider_.reset();
    } else if (qname == L"region" && region_) {
      // A provider element within the region may have ended the region's provider.
      if (provider_) provider_->regions.push_back(std::move(region_));
      region_.reset();
    }
  }

 private:
  // The earlier provider is cleared first. If this one is then turned down, its regions find no
  // provider and are skipped instead of joining the wrong one.
  void StartProvider(const SaxAttributes& attributes) {
    provider_.reset();
    const std::wstring name = attributes.Find(L"name").value_or(L"");
    if (name.empty()) return;
    const std::optional<Guid> class_id = TrafficProviderClassOf(attributes.Find(L"clsid").value_or(L""));
    if (!class_id) return;
    provider_ = TrafficProviderEntry{.name = name,
                                     .update_interval_minutes = Minutes(attributes, L"updateIntervalInMinutes"),
                                     .prediction_cutoff_minutes = Minutes(attributes, L"predictionCutoffInMinutes"),
                                     .max_file_age_minutes = Minutes(attributes, L"maxFileAgeInMinutes"),
                                     .class_id = *class_id};
  }

  // Attributes other than the URL are kept in the order the parser gives them.
  void AddFeed(const SaxAttributes& attributes) {
    std::optional<std::wstring> url = attributes.Find(L"url");
    if (!url) return;
    TrafficFeedEntry feed{.url = std::move(*url)};
    for (size_t i = 0; i < attributes.size(); ++i) {
      std::wstring name = attributes.QName(i);
      if (!EqualsNoCase(name, L"url")) feed.attributes.emplace_back(std::move(name), attributes.Value(i));
    }
    region_->AddFeed(std::move(feed));
  }

  std::vector<TrafficProviderEntry>* target_ = nullptr;
  std::optional<TrafficProviderEntry> provider_;
  std::shared_ptr<TrafficRegionEntry> region_;
};

}  // namespace

// A provider joins its list only at its end tag, so one that is cut off by a fault is left out
// whole, while those closed before it remain.
TrafficProviders ReadTrafficProviders(const std::filesystem::path& path) {
  ProvidersReader reader;
  try {
    ReadXmlFile(path, reader);
  } catch (const HrException&) {
    // A broken file offers what was read before the fault.
  }
  return std::move(reader.providers);
}

std::filesystem::path TrafficProvidersFile() {
  const std::optional<std::wstring> chosen = FindRegString(L"Software\\KOVU\\Travexor\\Traffic", L"ProvidersFile");
  // An empty setting counts as none, and the file in the resource folder is used.
  return chosen && !chosen->empty() ? ToPath(*chosen) : ResourceFolder() / "TrafficProviders.xml";
}

}  // namespace kovu
