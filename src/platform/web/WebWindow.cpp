/*
 * Turns the browser's events into the game's input and keeps the canvas at its size in device
 * pixels. The html5 callbacks run outside the frame and queue events through the mapper into
 * _pending; once a frame PumpEvents refits the canvas, adds the back presses counted in JavaScript
 * and delivers the queue. Hiding the page is the exception: its save callback runs at once, inside
 * the browser's event. Open sets all this up, and the callbacks keep a bare pointer to the window
 * until the destructor removes them.
 */
#include "platform/web/WebWindow.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

#include <fmt/format.h>

// The message box of the page (index.html's #message) and the console.
// clang-format off
EM_JS(void, tovel_show_on_page, (const char* message), {
  const text = UTF8ToString(message);
  console.error(text);
  const box = document.getElementById("message");
  if (box) {
    // textContent shows the message literally, so markup characters in an error stay visible as
    // text.
    box.textContent = text;
    box.hidden = false;
  }
});
// clang-format on

namespace tovel {

namespace {

WebWindow& Of(void* user) { return *static_cast<WebWindow*>(user); }

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* event, void* user) {
  WebWindow& window = Of(user);
  WebTouchKind kind = WebTouchKind::Move;
  if (type == EMSCRIPTEN_EVENT_TOUCHSTART) kind = WebTouchKind::Start;
  if (type == EMSCRIPTEN_EVENT_TOUCHEND) kind = WebTouchKind::End;
  if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) kind = WebTouchKind::Cancel;
  std::vector<WebTouch> changed;
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& point = event->touches[i];
    // The event also lists fingers that are down but did not change; passing them on would report
    // a start or an end for a finger that had none.
    if (!point.isChanged) continue;
    changed.push_back({point.identifier,
                       {static_cast<double>(point.targetX), static_cast<double>(point.targetY)}});
  }
  // The mapper's times are in seconds, so the browser's 1500 ms arrives as 1.5.
  window.Mapper().Touch(kind, changed, emscripten_get_now() / 1000.0, window.Pending());
  return EM_TRUE;  // no scrolling, zooming or mouse events made from the touch
}

// Mouse events are heard on the whole page, so a button let go outside the canvas still lifts;
// a press counts only on the canvas. Positions are made relative to the canvas here.
glm::dvec2 CanvasPoint(const EmscriptenMouseEvent& event) {
  const double left = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().left; });
  const double top = EM_ASM_DOUBLE({ return Module.canvas.getBoundingClientRect().top; });
  return {static_cast<double>(event.clientX) - left, static_cast<double>(event.clientY) - top};
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* event, void* user) {
  WebWindow& window = Of(user);
  const glm::dvec2 at = CanvasPoint(*event);
  const double now = emscripten_get_now() / 1000.0;
  if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
    // The far edges are outside: a canvas 400 CSS pixels wide takes x from 0 to just below 400. A
    // press elsewhere returns EM_FALSE, so the page handles it as usual.
    double width = 0, height = 0;
    emscripten_get_element_css_size(WebWindow::kCanvas, &width, &height);
    if (at.x < 0 || at.y < 0 || at.x >= width || at.y >= height) return EM_FALSE;
    window.Mapper().MouseDown(event->button, at, now, window.Pending());
    return EM_TRUE;
  }
  if (type == EMSCRIPTEN_EVENT_MOUSEUP) {
    window.Mapper().MouseUp(event->button, at, now, window.Pending());
    return EM_FALSE;
  }
  window.Mapper().MouseMove(at, now, window.Pending());
  return EM_FALSE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* event, void* user) {
  WebWindow& window = Of(user);
  // The code names the key's place, not its letter: F5 is "F5" but the letter F is "KeyF", so the
  // test on the first character below leaves letters alone. The mapper hears the key in either
  // case.
  const bool taken = window.Mapper().KeyEvent(type == EMSCRIPTEN_EVENT_KEYDOWN, event->code,
                                              event->repeat, window.Pending());
  // The browser keeps its function keys (reload, full screen, its tools).
  return taken && event->code[0] != 'F' ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* user) {
  Of(user).PageHidden(event->hidden);
  return EM_FALSE;
}

// A double click on the canvas selects nothing on the page.
EM_BOOL KeepDefaultOff(int, const EmscriptenMouseEvent*, void*) { return EM_TRUE; }

}  // namespace

WebWindow::~WebWindow() {
  // This drops every html5 callback the program has set, not just this window's. It must happen
  // before the window goes, since they would call into it.
  emscripten_html5_remove_all_event_listeners();
  // A failed Open leaves zero or a negative error code here, which is no context to destroy.
  if (_context > 0) emscripten_webgl_destroy_context(_context);
}

bool WebWindow::Open(std::string& error) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_TRUE;  // the outline pass marks silhouettes in it
  attributes.antialias = EM_TRUE;
  attributes.premultipliedAlpha = EM_FALSE;
  _context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (_context <= 0) {
    error = "this browser gives the page no WebGL 2";
    return false;
  }
  emscripten_webgl_make_context_current(_context);

  emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
  emscripten_set_mousedown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouse);
  // Keys are heard on the window, so they arrive without the canvas having focus.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
  emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
  emscripten_set_dblclick_callback(kCanvas, this, EM_TRUE, KeepDefaultOff);
  // The back gesture: one history entry of our own, put back each time back takes it; each
  // time is counted for PumpEvents. The context menu is kept off the canvas.
  EM_ASM({
    Module.tovelBackPresses = 0;
    history.pushState({tovel : true}, "");
    window.addEventListener(
        "popstate", function() {
          // Back has just used up our history entry; without the new one pushed next, a second
          // back would leave the page.
          Module.tovelBackPresses++;
          history.pushState({tovel : true}, "");
        });
    Module.canvas.addEventListener(
        "contextmenu", function(e) { e.preventDefault(); });
  });
  // A page can be opened in a background tab, and visibilitychange fires only on a change, so the
  // first state is read here. It goes straight to the mapper: no events are queued and no save
  // callback runs.
  std::vector<InputEvent> ignored;
  _mapper.PageHidden(EM_ASM_INT({ return document.hidden ? 1 : 0; }) != 0, ignored);
  FitCanvas();
  return true;
}

void WebWindow::PageHidden(bool hidden) {
  _mapper.PageHidden(hidden, _pending);
  // The callback is empty until SetOnHidden is called, and coming back into view does not run it.
  if (hidden && _onHidden) _onHidden();
}

void WebWindow::FitCanvas() {
  double width = 0, height = 0;
  emscripten_get_element_css_size(kCanvas, &width, &height);
  const double ratio = emscripten_get_device_pixel_ratio();
  // Rounded to the nearest pixel: 411 CSS pixels at a ratio of 2.625 are 1078.875, so 1079.
  const glm::ivec2 drawable{static_cast<int>(std::lround(width * ratio)),
                            static_cast<int>(std::lround(height * ratio))};
  // A canvas that is not laid out measures 0; the last good size stays in force.
  if (drawable.x <= 0 || drawable.y <= 0) return;
  if (drawable != _mapper.Drawable()) {
    // Setting a canvas's size clears it, even to the same value, so this is done only on a change.
    emscripten_set_canvas_element_size(kCanvas, drawable.x, drawable.y);
  }
  // Called even when the drawable is unchanged, because the CSS size may differ: 800 at ratio 1
  // and 400 at ratio 2 both give 800 device pixels.
  _mapper.Resize({width, height}, drawable, _pending);
}

void WebWindow::PumpEvents(const std::function<void(const InputEvent&)>& deliver) {
  FitCanvas();
  // Read and zeroed in one script call, so no popstate can fall between the two and be lost. The
  // "| 0" turns a counter not yet set into 0.
  const int backs = EM_ASM_INT({
    const n = Module.tovelBackPresses | 0;
    Module.tovelBackPresses = 0;
    return n;
  });
  for (int i = 0; i < backs; ++i) _mapper.Back(_pending);
  std::vector<InputEvent> events;
  // The queue is emptied before delivery, so an event queued while deliver runs waits for the next
  // pump and cannot disturb the loop.
  events.swap(_pending);
  for (const InputEvent& event : events) deliver(event);
}

void WebWindow::SetTitle(const std::string& title) { emscripten_set_window_title(title.c_str()); }

void WebWindow::ShowMessage(const std::string& title, const std::string& text) {
  ShowOnPage(fmt::format("{}: {}", title, text));
}

void ShowOnPage(const std::string& text) { tovel_show_on_page(text.c_str()); }

}  // namespace tovel
