/*
 * Animates the pretend video and shows its countdown. Start records the zero point of the
 * animation and checks the fields that Update relies on; Update then derives each position from
 * the elapsed unscaled time instead of adding steps.
 */
#include "platform/services/AdVideoOverlay.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/Transform.h"

namespace tovel {

std::string AdVideoOverlay::CountdownText(double seconds) {
  // The negated test also sends NaN to "0"; above zero, 2.1 gives "3" and 3.0 gives "3".
  if (!(seconds > 0.0)) return "0";
  return fmt::format("{}", static_cast<long long>(std::ceil(seconds)));
}

void AdVideoOverlay::SetSecondsLeft(double seconds) {
  if (Text* text = _countdown.Get()) text->SetText(CountdownText(seconds));
}

void AdVideoOverlay::Start() {
  _startedAt = Time::unscaledTime();
  if (!_countdown) ReportContentError(*this, "_countdown", "is not set: no countdown shows");
  if (!_slider) ReportContentError(*this, "_slider", "is not set: nothing slides");
  // Update divides by the period, so zero, negative and NaN values are replaced here.
  if (!(_slidePeriod > 0.0f)) {
    ReportContentError(
        *this, "_slidePeriod",
        fmt::format("{} is not a positive number of seconds; 1.6 is used", _slidePeriod));
    _slidePeriod = 1.6f;
  }
}

void AdVideoOverlay::Update() {
  const float t = Time::unscaledTime() - _startedAt;
  if (UiRect* slider = _slider.Get()) {
    // A triangle wave: steady speed out and back, like a block pushed from side to side.
    const float phase = std::fmod(t / _slidePeriod, 1.0f);
    // With a period of 1.6, t = 0 gives -1, 0.4 gives 0, 0.8 gives 1 and 1.2 gives 0 again.
    const float along = phase < 0.5f ? phase * 4.0f - 1.0f : 3.0f - phase * 4.0f;
    Vec2 position = slider->AnchoredPosition();
    slider->SetAnchoredPosition(Vec2(along * _slideDistance, position.y));
  }
  if (UiRect* spinner = _spinner.Get()) {
    spinner->GetTransform().SetLocalEulerAngles(
        Vec3(0.0f, 0.0f, std::fmod(t * _spinSpeed, 360.0f)));
  }
}

}  // namespace tovel
