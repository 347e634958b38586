/*
 * Writes one layer to a compressed file and reads it back. Writing checks the version and the
 * layer first, makes data paths relative while the layer is streamed, then puts signature and
 * version in front of the record. Reading takes these off in the same order before it creates the
 * object.
 */
#include "platform/cartography/layer_file.h"

#include "platform/cartography/data_layer.h"
#include "platform/com/calls.h"
#include "platform/framework/files.h"
#include "platform/framework/gzip.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"

namespace kovu::carto {
namespace {

// The newline ends the number, so a file that starts with "Layer file 10" does not match.
constexpr std::string_view kSignature = "Layer file 1\n";

/// While it lives, a data layer saves its paths relative to a file.
class RelativeBaseScope {
 public:
  RelativeBaseScope(Layer& layer, const std::filesystem::path& file) : layer_(As<IDataLayer>(&layer)) {
    // For a layer that is not a data layer, the whole scope does nothing.
    if (!layer_) return;
    previous_ = layer_->RelativeBase();
    layer_->SetRelativeBase(PathText(absolute(file)));
  }
  RelativeBaseScope(const RelativeBaseScope&) = delete;
  ~RelativeBaseScope() {
    // Destructors are noexcept by default, so an exception that left this one would end the
    // process.
    const PreserveErrorInfo preserve;
    if (layer_) Guard([&] { layer_->SetRelativeBase(previous_); });
  }

 private:
  Ref<IDataLayer> layer_;
  std::wstring previous_;
};

Ref<Layer> ReadLayer(std::string_view content, const std::filesystem::path& file) {
  DocumentVersion version = 0;
  // The signature has 13 bytes and the version 4, so fewer than 17 are refused before the version
  // is copied out.
  if (!content.starts_with(kSignature) || content.size() < kSignature.size() + sizeof version) {
    throw HrException(E_INVALIDARG, L"It is not a layer file of this version.");
  }
  content.remove_prefix(kSignature.size());
  // copy returns the number of bytes it copied, so one statement both reads the version and steps
  // past it.
  content.remove_prefix(content.copy(reinterpret_cast<char*>(&version), sizeof version));
  // Each record knows its own versions, but a newer release may also keep more where this one reads by name, as in a
  // property set, and a save would drop that.
  if (version > kCurrentDocumentVersion) {
    throw HrException(E_INVALIDARG,
                      Format(L"It was written by a newer release, for document version {}; this release reads layer "
                             L"files up to version {}.",
                             version, kCurrentDocumentVersion));
  }
  // The stream gets the file's version, not the current one, so that older records are read as
  // they were written.
  ObjectStream stream(Bytes(content.begin(), content.end()), version);
  stream.SetName(PathText(absolute(file)));
  const Ref<Layer> layer = As<Layer>(stream.ReadObject());
  // Bytes left after the one object count as damage too.
  if (!layer || stream.Remaining() > 0) ObjectStream::ThrowDamaged();
  return layer;
}

}  // namespace

void WriteLayerFile(Layer& layer, const std::filesystem::path& file, DocumentVersion version) {
  if (version > kCurrentDocumentVersion) {
    throw HrException(E_INVALIDARG, Format(L"This release writes layer files up to version {}, not {}.",
                                           kCurrentDocumentVersion, version));
  }
  if (!Is<IPersistStream>(&layer) || !IsSupportedAt(&layer, version)) {
    throw HrException(E_INVALIDARG, Format(L"A layer file of version {} cannot hold \"{}\".", version, layer.Name()));
  }
  // Stands after the checks, so a refused layer keeps its base untouched, and before the stream,
  // since the paths are written while it lives.
  const RelativeBaseScope relative(layer, file);
  ObjectStream stream(version);
  stream.SetClearsDirty(true);
  stream.Write(version, &layer);
  WriteFile(file, Gzip(std::string(kSignature).append(stream.Data().begin(), stream.Data().end())));
}

Ref<Layer> OpenLayerFile(const std::filesystem::path& file) {
  // Outside the try, so a failure to read the file keeps its own message.
  const std::string compressed = ReadFile(file);
  try {
    return ReadLayer(Gunzip(compressed), file);
  } catch (const HrException& error) {
    // Keeps the original code, so callers can still tell the causes apart.
    throw HrException(error.Code(), Format(L"The layer file \"{}\" cannot be opened. {}", PathText(file),
                                           error.GetErrorDescription()));
  }
}

}  // namespace kovu::carto
