/*
 * Puts up a message naming two saved files and takes it down again. Open instances the prefab,
 * finds the component on its first root and hands it the text through Show, which also starts the
 * timeout. Update or the close button then ends it through Close, which destroys the whole object.
 */
#include "platform/services/ShareSavedScreen.h"

#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/core/ContentError.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/World.h"
#include "platform/scene/SceneManager.h"

namespace tovel {

ShareSavedScreen* ShareSavedScreen::Open(const std::string& imagePath,
                                         const std::string& textPath) {
  Runtime* runtime = Runtime::Current();
  SceneManager* scenes = runtime ? runtime->Services().scenes : nullptr;
  if (!scenes) return nullptr;
  std::vector<Object*> roots;
  if (!scenes->InstancePersistent(kPrefab, &roots)) return nullptr;
  ShareSavedScreen* screen =
      roots.empty() ? nullptr : roots.front()->GetComponent<ShareSavedScreen>();
  if (!screen) {
    Log::Format("share: {}: {}: has no ShareSavedScreen; no message shows", kPrefab,
                roots.empty() ? std::string("(no root)") : roots.front()->GetName());
    // The roots are already in the world at this point, so a prefab without the component would
    // otherwise leave them behind with no screen to close them.
    for (Object* root : roots) runtime->GetWorld().Destroy(*root);
    return nullptr;
  }
  screen->Show(MessageText(imagePath, textPath));
  return screen;
}

std::string ShareSavedScreen::MessageText(const std::string& imagePath,
                                          const std::string& textPath) {
  return fmt::format("Picture saved to\n{}\nText saved to\n{}",
                     imagePath.empty() ? std::string("none") : imagePath, textPath);
}

void ShareSavedScreen::Show(std::string message) {
  // The text is kept as well as set, so Start can apply it again whichever of the two runs first.
  _shown = std::move(message);
  _openedAt = Time::unscaledTime();
  if (Text* text = _message.Get()) text->SetText(_shown);
}

void ShareSavedScreen::Close() { GetObject().GetWorld().Destroy(GetObject()); }

void ShareSavedScreen::Start() {
  if (!_message) ReportContentError(*this, "_message", "is not set: no paths show");
  if (Text* text = _message.Get()) text->SetText(_shown);
}

void ShareSavedScreen::Update() {
  // With the default of 6, a message shown at 10.0 closes in the first Update at 16.0 or later.
  if (_timeout > 0.0f && Time::unscaledTime() - _openedAt >= _timeout) Close();
}

}  // namespace tovel
