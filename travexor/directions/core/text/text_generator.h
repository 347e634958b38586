#pragma once

/// Wording the items of a route. There is one generator for each set of recognizers.

#include "travexor/directions/core/access/data_access.h"
#include "travexor/directions/core/model/errors.h"
#include "travexor/directions/core/model/generation_settings.h"
#include "travexor/directions/core/text/event_requests.h"

namespace kovu::travexor::directions {

class text_generator_base {
 public:
  text_generator_base(const generation_environment& environment, const generation_settings& settings,
                      directions_messages& messages)
      : data_(environment.data), resources_(environment.resources), settings_(settings), messages_(messages) {}
  virtual ~text_generator_base() = default;

  /// Throws `not_implemented` for an item that its set does not make.
  void GenerateTexts(item_list& items);

 protected:
  /// Both texts come from one template. One that the resources lack gives a warning and empty texts.
  text_pair Compose(const text_request& request);
  /// The size of the change is shown, but not spoken.
  text_pair ComposeTimeChange(const DirectionItem& item, const time_change_text_types& types);

  const DirectionsSchema& schema() const { return data_.schema; }
  const generation_settings& settings() const { return settings_; }
  LanguageTag language() const { return settings_.name_language; }

 private:
  virtual text_pair ItemText(DirectionItem& item) = 0;

  data_access& data_;
  const directions_resources& resources_;
  const generation_settings& settings_;
  directions_messages& messages_;
};

/// Also writes the short voice text.
class driving_text_generator final : public text_generator_base {
 public:
  using text_generator_base::text_generator_base;

 private:
  struct ManeuverTexts;

  text_pair ItemText(DirectionItem& item) override;
  text_pair TextByJunction(DirectionItem& item);
  text_pair TextByCode(DirectionItem& item);
  text_pair TextByLandmark(DirectionItem& item, const ManeuverTexts& texts);

  static const ManeuverTexts kTurn;
  static const ManeuverTexts kUTurn;
  static const ManeuverTexts kFork;
};

class maritime_text_generator final : public text_generator_base {
 public:
  using text_generator_base::text_generator_base;

 private:
  text_pair ItemText(DirectionItem& item) override;
};

class walking_text_generator final : public text_generator_base {
 public:
  using text_generator_base::text_generator_base;

 private:
  text_pair ItemText(DirectionItem& item) override;
  text_request RequestByJunction(DirectionItem& item) const;
  text_request RequestByCode(DirectionItem& item) const;
};

}  // namespace kovu::travexor::directions
