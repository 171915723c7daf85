/*
 * Shows a stored on/off preference as one of two sprites and flips it on a press. Start and Toggle
 * both read the store through StoredValue, so the store, not the sprite, is the source of truth.
 */
#include "menus/TogglerBehaviour.h"

#include "menus/Helper.h"
#include "platform/core/ContentError.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Image.h"

namespace tovel {

void TogglerBehaviour::Register(Registry& registry) {
  registry.Register<TogglerBehaviour>("TogglerBehaviour")
      .Field("_OnSprite", &TogglerBehaviour::_OnSprite)
      .Field("_OffSprite", &TogglerBehaviour::_OffSprite)
      .Field("_KeyName", &TogglerBehaviour::_KeyName)
      .Field("_autoSave", &TogglerBehaviour::_autoSave)
      // Virtual: a SoundToggle's button reaches its own Toggle through this one.
      .Operation("Toggle", &TogglerBehaviour::Toggle);
}

int TogglerBehaviour::StoredValue() const {
  PreferenceStore* store = Helper::Store();
  return store ? store->GetInt(_KeyName, 1) : 1;
}

void TogglerBehaviour::Store(int value) const {
  PreferenceStore* store = Helper::Store();
  if (!store) return;
  // Saved at once, so each stored press is handed to the store's Save without waiting for a later
  // one.
  store->SetInt(_KeyName, value);
  store->Save();
}

void TogglerBehaviour::ShowFace(bool on) {
  Image* image = GetComponent<Image>();
  if (!image) {
    if (!_reportedNoImage) {
      _reportedNoImage = true;
      ReportContentError(*this, "", "the toggle's object has no Image to show its face on");
    }
    return;
  }
  image->SetSprite(on ? _OnSprite : _OffSprite);
}

void TogglerBehaviour::Start() {
  if (_KeyName.empty()) ReportContentError(*this, "_KeyName", "names no preference key");
  ShowFace(StoredValue() > 0);
}

void TogglerBehaviour::Toggle() {
  // Anything at or below 0 counts as off. A stored 1 gives turnOn false: the off face shows and,
  // with _autoSave, 0 is written, so the next press turns it on.
  const bool turnOn = StoredValue() <= 0;
  ShowFace(turnOn);
  if (_autoSave) Store(turnOn ? 1 : 0);
}

}  // namespace tovel
