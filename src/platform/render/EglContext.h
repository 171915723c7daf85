#pragma once
// An offscreen OpenGL 3.3 core context for tests, tools and headless screenshots: EGL on Mesa's
// surfaceless platform (no display, no window), current on the calling thread, drawing into a
// framebuffer object of a fixed size with a colour and a depth-stencil attachment. GL functions
// come through Gl.h (libepoxy), as in the window. It can be an OpenGL ES 3.0 context instead,
// so the tests draw through the web build's path too (the ES shader header, ES's rules).
// Main thread only.

#include <string>

#include <glm/vec2.hpp>

namespace tovel {

class EglContext {
 public:
  EglContext() = default;
  ~EglContext();  // releases the framebuffer, the context and the display
  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;

  enum class Api { Desktop, Es3 };

  // Makes the context current and leaves its framebuffer bound. False with a message naming
  // the step that failed (no EGL, no surfaceless platform, no 3.3 core context...).
  bool Create(glm::ivec2 size, std::string& error, Api api = Api::Desktop);

  // After a failed Create: whether it failed for want of an EGL display at all (no Mesa EGL,
  // no surfaceless platform), as opposed to a display that cannot do what is needed.
  bool NoDisplay() const { return _noDisplay; }

  glm::ivec2 Size() const { return _size; }
  // Binds the offscreen framebuffer for drawing and reading.
  void Bind() const;

 private:
  void* _display = nullptr;  // EGLDisplay
  void* _context = nullptr;  // EGLContext
  unsigned _framebuffer = 0;
  unsigned _colour = 0;
  unsigned _depthStencil = 0;
  glm::ivec2 _size{0, 0};
  bool _noDisplay = false;
};

}  // namespace tovel
