#pragma once
// An on/off option kept under one preference key (`_KeyName`): 1 on, 0 off, an absent key reads
// as on. The face (`_OnSprite` or `_OffSprite`, sprite names in the image's atlas) shows on the
// Image of the toggle's own object. `Toggle` is bound to the toggle's button; with `_autoSave`
// false a press only flips the face and never writes, so every press shows the face opposite to
// the stored value. Main thread only.

#include <string>

#include "platform/core/Component.h"

namespace tovel {

class Registry;

class TogglerBehaviour : public Component {
 public:
  std::string _OnSprite;
  std::string _OffSprite;
  std::string _KeyName;
  bool _autoSave = true;

  void Start() override;
  virtual void Toggle();

  static void Register(Registry& registry);

 protected:
  // The stored value, 1 when the key is absent or there is no store.
  int StoredValue() const;
  void Store(int value) const;
  void ShowFace(bool on);

 private:
  bool _reportedNoImage = false;
};

}  // namespace tovel
