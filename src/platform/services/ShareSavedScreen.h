#pragma once
// The desktop share sheet's message: where the shared picture and its text were saved. The root
// component of kPrefab, instanced as a persistent object on a canvas above the game's; its close
// button ("Close") or `_timeout` seconds of unscaled time (it also goes while the game is
// suspended) remove it. A new share replaces a message still showing.
//
// Fields: _message (Text: "Picture saved to\n<image>\nText saved to\n<text>"), _timeout (seconds,
// default 6; 0 or less: only the button closes it). An unset _message is one content error; the
// message still opens and closes. Main thread only.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Text.h"

namespace tovel {

class Registry;

class ShareSavedScreen : public Component {
 public:
  static constexpr const char* kPrefab = "prefabs/ShareSaved.json";

  // Instances kPrefab in the current runtime showing the two paths (an empty image: "none");
  // null when the runtime has no scene manager, or (with one log line) when the prefab cannot
  // be instanced or its root lacks this component.
  static ShareSavedScreen* Open(const std::string& imagePath, const std::string& textPath);
  static std::string MessageText(const std::string& imagePath, const std::string& textPath);

  void Show(std::string message);
  void Close();

  void Start() override;
  void Update() override;

 private:
  friend void RegisterServiceTypes(Registry& registry);

  Ref<Text> _message;
  float _timeout = 6.0f;

  std::string _shown;
  float _openedAt = 0.0f;  // unscaled time
};

}  // namespace tovel
