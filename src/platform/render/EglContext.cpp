/*
 * Makes an OpenGL or OpenGL ES context without a window, on EGL's surfaceless platform, and a
 * framebuffer object to draw into. Create works from display to context to framebuffer and stores
 * each handle on the way, so the destructor can tell how far it got and release the context and
 * the GL objects. A step that fails returns false with a message; _noDisplay is set too when no
 * usable display could be had.
 */
#include "platform/render/EglContext.h"

#include <cstring>

#include <epoxy/egl.h>
#include <fmt/format.h>

#include "platform/render/Gl.h"

namespace tovel {

namespace {

// eglGetError reports on the latest EGL call of this thread and resets the error, so this must run
// right after the failed step, before another EGL call.
std::string EglError(const char* step) {
  return fmt::format("offscreen rendering: {} failed (EGL error 0x{:x})", step,
                     static_cast<unsigned>(eglGetError()));
}

bool HasExtension(const char* list, const char* name) {
  // eglQueryString returns null when EGL cannot list client extensions; that counts as not having
  // them.
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(name);
  // A plain strstr would also accept a name that is only the beginning or the middle of a longer
  // one. A hit counts only between spaces or the ends of the list; otherwise the search goes on
  // one character further.
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[length] == ' ' || at[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

}  // namespace

EglContext::~EglContext() {
  if (_display == nullptr) return;
  EGLDisplay display = static_cast<EGLDisplay>(_display);
  if (_context != nullptr) {
    // The names belong to this context, so they are deleted before it is released; the GL calls
    // act on whichever context is current on the thread, which has to be this one.
    if (_framebuffer != 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteFramebuffers(1, &_framebuffer);
      glDeleteRenderbuffers(1, &_colour);
      glDeleteRenderbuffers(1, &_depthStencil);
    }
    // EGL puts off destroying a context while it is current, so it is released first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(_context));
  }
  // The display is not terminated: EGL hands the same one to every context of the process,
  // and terminating it unloads Mesa's driver, whose few cached allocations then read as leaks
  // with no stack to suppress them by.
  eglReleaseThread();
}

bool EglContext::Create(glm::ivec2 size, std::string& error, Api api) {
  if (size.x <= 0 || size.y <= 0) {
    error = fmt::format("offscreen rendering: bad size {}x{}", size.x, size.y);
    return false;
  }
  // Client extensions are listed for EGL_NO_DISPLAY; the surfaceless platform needs no X server.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // EGL_EXT_platform_base provides eglGetPlatformDisplayEXT and the Mesa extension the platform
  // passed to it, so both are checked before the call.
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") ||
      !HasExtension(clientExtensions, "EGL_EXT_platform_base")) {
    _noDisplay = true;
    error =
        "offscreen rendering: EGL has no surfaceless platform (Mesa's libegl and "
        "libgl1-mesa-dri are needed)";
    return false;
  }
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    _noDisplay = true;
    error = EglError("eglGetPlatformDisplayEXT(surfaceless)");
    return false;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    _noDisplay = true;
    error = EglError("eglInitialize");
    return false;
  }
  _display = display;
  const bool es = api == Api::Es3;
  // The bound API decides which kind of context eglCreateContext makes, so this has to come before
  // it.
  if (!eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
    error = EglError(es ? "eglBindAPI(OpenGL ES)" : "eglBindAPI(OpenGL)");
    return false;
  }
  // The surface type is given because EGL's default asks for window support, which a surfaceless
  // display need not offer. No depth size is asked for, as depth lives in a renderbuffer made
  // below.
  const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                     EGL_PBUFFER_BIT,
                                     EGL_RENDERABLE_TYPE,
                                     es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT,
                                     EGL_RED_SIZE,
                                     8,
                                     EGL_GREEN_SIZE,
                                     8,
                                     EGL_BLUE_SIZE,
                                     8,
                                     EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  // No config is fine too: the context is made without one (EGL_KHR_no_config_context).
  if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
    config = nullptr;
  }
  const EGLint desktopAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                      3,
                                      EGL_CONTEXT_MINOR_VERSION,
                                      3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                 EGL_NONE};
  EGLContext context =
      eglCreateContext(display, config, EGL_NO_CONTEXT, es ? esAttributes : desktopAttributes);
  if (context == EGL_NO_CONTEXT) {
    error = EglError(es ? "eglCreateContext(OpenGL ES 3.0)" : "eglCreateContext(OpenGL 3.3 core)");
    return false;
  }
  _context = context;
  // With no surface there is no default framebuffer to draw to; the framebuffer object below takes
  // its place.
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    error = EglError("eglMakeCurrent(no surface)");
    return false;
  }
  // Versions count as major * 10 + minor, so 33 is 3.3. IsDesktop() == es holds exactly when the
  // kind is wrong: desktop GL when ES was asked for, or the reverse. The queries need the context
  // made current above.
  const int wanted = es ? 30 : 33;
  if (gl::IsDesktop() == es || gl::Version() < wanted) {
    error = fmt::format("offscreen rendering: OpenGL {}{}.{} is not {}",
                        gl::IsDesktop() ? "" : "ES ", gl::Version() / 10, gl::Version() % 10,
                        es ? "OpenGL ES 3.0 or later" : "OpenGL 3.3 or later");
    return false;
  }

  _size = size;
  glGenRenderbuffers(1, &_colour);
  glBindRenderbuffer(GL_RENDERBUFFER, _colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  glGenRenderbuffers(1, &_depthStencil);
  glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
  // One packed buffer serves both depth and stencil, hence the combined attachment point below.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &_framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                            _depthStencil);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = fmt::format("offscreen rendering: the {}x{} framebuffer is incomplete (0x{:x})", size.x,
                        size.y, static_cast<unsigned>(status));
    return false;
  }
  // A context first made current without a surface starts with an empty viewport, so nothing would
  // be drawn until it is set.
  glViewport(0, 0, size.x, size.y);
  return true;
}

// Restores the framebuffer binding only; a caller that changed the viewport has to set it again.
void EglContext::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer); }

}  // namespace tovel
