#pragma once
// The one way into OpenGL: libepoxy's loader on the desktop, the OpenGL ES 3.0 header in the
// web build (WebGL2). Nothing else includes a GL header or calls epoxy's GL queries, so the GL
// backend compiles for both; it keeps to what OpenGL ES 3.0 has. (EglContext, native only,
// takes EGL itself from epoxy/egl.h.)

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace tovel::gl {

// Whether the current context is desktop OpenGL (else OpenGL ES).
inline bool IsDesktop() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return epoxy_is_desktop_gl();
#endif
}

// The current context's version as major x 10 + minor (33 for 3.3).
inline int Version() {
#ifdef __EMSCRIPTEN__
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major * 10 + minor;
#else
  return epoxy_gl_version();
#endif
}

}  // namespace tovel::gl
