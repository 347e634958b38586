#pragma once

#include <optional>

#include "platform/framework/arrays.h"
#include "travexor/directions/output/objects/stored_object.h"
#include "travexor/interfaces/direction_parts.h"

namespace kovu::DirectionsX {

/// The base of directions and events: texts with their types, and a time of arrival.
class DirectionStep : public Implements<StoredObject, IDirectionTexts, IDirectionStepImpl> {
 public:
  HRESULT get_StringCount(int32_t* count) override { return Give(count, strings_->size()); }
  HRESULT get_String(int32_t index, std::wstring* text) override;
  HRESULT get_StringType(int32_t index, DirectionsStringType* type) override;

  HRESULT AddString(std::wstring_view text, DirectionsStringType type) override;
  HRESULT put_ETA(OleDate arrival) override { return Keep(arrival_, arrival); }
  HRESULT put_UTCOffset(double days) override { return Keep(utc_offset_, days); }
  HRESULT get_UTCOffset(double* days) override;

  bool IsDirty() const override { return true; }

 protected:
  using Implements::Implements;

  /// Reads one of the two arrays of the texts. A stream that holds none gives an empty one.
  template <class Array>
  static void LoadArray(ObjectStream& stream, Ref<Array>& array) {
    const auto loaded = stream.Read<Ref<Array>>();
    array = loaded ? loaded : Make<Array>();
  }

  void SaveUtcOffset(ObjectStream& stream) const;
  void LoadUtcOffset(ObjectStream& stream);
  void SerializeTexts(XMLSerializeData& data) const;
  void DeserializeTexts(const XMLSerializeData& data);
  /// XML holds the offset as a second time of arrival, so the local one is to be read first.
  void SerializeUtcArrival(XMLSerializeData& data) const;
  void DeserializeUtcArrival(const XMLSerializeData& data);

  OleDate arrival_;
  Ref<StringArray> strings_ = Make<StringArray>();
  Ref<LongArray> string_types_ = Make<LongArray>();

 private:
  std::optional<double> utc_offset_;
};

}  // namespace kovu::DirectionsX
