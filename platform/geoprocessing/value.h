#pragma once

#include <string>

#include "platform/com/object.h"
#include "platform/com/variant.h"
#include "platform/framework/clone.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/xml_serialize.h"

namespace kovu::gp {

/// What a tool parameter holds. Every value has a text form, which is how people give it. It is mixed into an object,
/// so that a module can bring its own base; see GPValue. `As<Value>(p)` finds it.
class Value : public virtual IUnknown {
 public:
  virtual bool IsEmpty() const { return empty_; }
  virtual void Empty() { empty_ = true; }

  virtual std::wstring GetAsText() const = 0;
  /// A text that is not of the value's form is answered with an error message; otherwise the message is blank.
  virtual GPMessage SetAsText(std::wstring_view text) = 0;

  /// A property by name, for scripts. Throws E_INVALIDARG for one that the value does not have.
  virtual Variant Describe(std::wstring_view property) const;

 protected:
  /// The part of the stream and XML forms that comes before that of a derived class.
  void SaveBase(ObjectStream& stream) const;
  void LoadBase(ObjectStream& stream);
  void SerializeBase(XMLSerializeData& data) const;
  void DeserializeBase(const XMLSerializeData& data);

  bool empty_ = true;
};

/// `Base` as a `Kind` of value that has a stream and an XML form, and is cloned and compared by the first.
template <class Base, class Kind, Interface... Interfaces>
class PersistedValue : public ZFClone<Base, IXMLSerialize, Interfaces...>, public Kind {
 public:
  void Save(ObjectStream& stream) const override { Kind::SaveBase(stream); }
  void Load(ObjectStream& stream) override { Kind::LoadBase(stream); }
  void Serialize(XMLSerializeData& data) const override { Kind::SerializeBase(data); }
  void Deserialize(const XMLSerializeData& data) override { Kind::DeserializeBase(data); }
};

/// The base of a value class: `class X final : public gp::GPValue<Unknown, IX>`. Its Save calls SaveBase, and so on.
template <class Base, Interface... Interfaces>
using GPValue = PersistedValue<Base, Value, Interfaces...>;

}  // namespace kovu::gp
