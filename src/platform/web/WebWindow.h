#pragma once
// The game's canvas in the browser (the web build's WindowBackend): a WebGL 2 context on the
// page's `#canvas`, sized in device pixels to the size the page lays it out at, and the page's
// events through emscripten's html5 callbacks (touch events, not GLFW's, whose touches are
// broken in this emscripten), mapped by WebInputMapper.
//
// Touch events are taken from the page (preventDefault), so the browser neither scrolls, zooms
// nor makes mouse events of them. The browser's back gesture is the back key: the page keeps
// one history entry of its own and puts it back each time back takes it. The page being hidden
// is lost focus (application pause), and frames are not drawn meanwhile (the browser stops the
// animation frames too). Main thread only.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/app/WindowBackend.h"
#include "platform/web/WebInputMapper.h"

namespace tovel {

class WebWindow final : public WindowBackend {
 public:
  static constexpr const char* kCanvas = "#canvas";

  WebWindow() = default;
  ~WebWindow() override;
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  // Makes the WebGL 2 context current and starts listening. False with a message when the
  // browser has no WebGL 2.
  bool Open(std::string& error);

  void PumpEvents(const std::function<void(const InputEvent&)>& deliver) override;
  glm::ivec2 DrawableSize() const override { return _mapper.Drawable(); }
  bool Visible() const override { return !_mapper.Hidden(); }
  // The browser shows the frame when the animation frame's callback returns.
  void Present() override {}
  void SetTitle(const std::string& title) override;
  // On the page, over the canvas, and on the console as an error.
  void ShowMessage(const std::string& title, const std::string& text) override;

  // Runs when the page is hidden, from the browser's event (no frame runs while it is hidden):
  // the runner saves there, as a phone may end a hidden page without a word.
  void SetOnHidden(std::function<void()> onHidden) { _onHidden = std::move(onHidden); }
  void PageHidden(bool hidden);

  // The html5 callbacks' way in.
  WebInputMapper& Mapper() { return _mapper; }
  std::vector<InputEvent>& Pending() { return _pending; }

 private:
  void FitCanvas();

  WebInputMapper _mapper;
  std::vector<InputEvent> _pending;
  std::function<void()> _onHidden;
  int _context = 0;
};

// `text` in the page's message box over the canvas, and on the console as an error.
void ShowOnPage(const std::string& text);

}  // namespace tovel
