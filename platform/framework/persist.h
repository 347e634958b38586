#pragma once

#include "platform/com/object.h"
#include "platform/framework/document_version.h"

namespace kovu {

class ObjectStream;

/// An object that writes itself to a stream and reads itself back. Its class has a `kClass` and is listed in a
/// ClassTable, so that a stream can create it.
///
///     void Save(ObjectStream& stream) const override {
///       if (stream.WriteVersion(kVersion, {-1, 0, 1}) == kNotSaved) return;
///       stream.Write(name_, cutoff_, locator_);
///     }
///     void Load(ObjectStream& stream) override {
///       stream.ReadVersion(kVersion);
///       stream.Read(name_, cutoff_, locator_);
///     }
struct IPersistStream : virtual IUnknown {
  static constexpr Iid<IPersistStream> kIid{"{00000109-0000-0000-C000-000000000046}"};

  virtual void Save(ObjectStream& stream) const = 0;
  virtual void Load(ObjectStream& stream) = 0;

  /// The class that loading creates. By default the object's own.
  virtual Guid GetClassID() const;

  /// Whether the object has changed since it was loaded or saved.
  virtual bool IsDirty() const { return false; }
  /// Called by the stream after Load, and after Save when the stream clears dirty flags.
  virtual void ClearDirty() {}
};

/// An object that documents of some older versions cannot hold.
struct IDocumentVersionSupport : virtual IUnknown {
  static constexpr Iid<IDocumentVersionSupport> kIid{"{C9E7A782-3DDC-411F-8A66-908C579F123D}"};

  virtual bool IsSupportedAtVersion(DocumentVersion version) const = 0;
  /// What to save in its place; null when there is nothing.
  virtual Ref<IUnknown> ConvertToSupportedObject(DocumentVersion) const { return nullptr; }
};

/// True also for an object that does not say.
bool IsSupportedAt(const IUnknown* object, DocumentVersion version);

/// `Base` with IPersistStream and the other interfaces, and a flag that the class sets when it changes.
template <class Base, Interface... Interfaces>
class ZFCloneBase : public Implements<Base, IPersistStream, Interfaces...> {
 public:
  bool IsDirty() const override { return modified_; }
  void ClearDirty() override { modified_ = false; }

 protected:
  using Implements<Base, IPersistStream, Interfaces...>::Implements;

  void SetModified() { modified_ = true; }

 private:
  bool modified_ = false;
};

}  // namespace kovu
