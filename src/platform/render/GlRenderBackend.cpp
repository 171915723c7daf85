/*
 * Takes a draw list through the render passes in a fixed order and reads the result back for
 * screenshots. Init sets _ready only after its last step succeeds, and until then Draw and Capture
 * make no GL calls. The target is whatever framebuffer is bound when Draw starts; Capture needs it
 * bound still.
 */
#include "platform/render/GlRenderBackend.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "platform/render/GlLitPass.h"
#include "platform/render/GlOutlinePass.h"

namespace tovel {

bool GlRenderBackend::Init(std::string& error) {
  if (_ready) return true;
  const bool desktop = gl::IsDesktop();
  const int version = gl::Version();
  // Versions are major x 10 + minor: desktop 3.2 is 32 and refused, ES 3.0 is 30 and accepted.
  if (version < (desktop ? 33 : 30)) {
    error = fmt::format("renderer: needs OpenGL 3.3 or OpenGL ES 3.0, the context has {}{}.{}",
                        desktop ? "" : "ES ", version / 10, version % 10);
    return false;
  }
  if (!_shaders.Init(error)) return false;
  _meshes.Upload();
  _overlay.Init();
  _ui.Init();
  if (!_shadow.Init(error)) return false;
  _ready = true;
  return true;
}

void GlRenderBackend::Draw(const DrawList& list) {
  const auto now = std::chrono::steady_clock::now();
  // The first call has no earlier frame to measure from, so _frameMs stays 0.
  if (_lastFrame != std::chrono::steady_clock::time_point{}) {
    _frameMs = std::chrono::duration<float, std::milli>(now - _lastFrame).count();
  }
  _lastFrame = now;
  _lastSize = list.screenSize;
  if (!_ready) return;
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);

  const glm::ivec2 size = list.screenSize;
  glViewport(0, 0, size.x, size.y);
  // glClear obeys the write masks; one left off would let old contents through.
  glStencilMask(0xFF);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (!list.camera) {
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    _ui.Draw(list, _shaders);
    return;
  }
  const ShadowLookup shadow = _shadow.Draw(list, _shaders, _meshes, static_cast<GLuint>(target));
  const glm::mat4 viewProjection = list.camera->projection * list.camera->view;
  DrawLitPass(list, viewProjection, shadow, _shadow.Map(), _shaders, _meshes);
  // Relies on the stencil the lit pass cleared, so it cannot move ahead of it.
  DrawOutlinePass(list, viewProjection, _shaders, _meshes);
  if (list.debugOverlay) _overlay.Draw(list, viewProjection, _frameMs, _shaders);
  _ui.Draw(list, _shaders);
  glBindVertexArray(0);
}

bool GlRenderBackend::Capture(const std::string& path, std::string& error) {
  const glm::ivec2 size = _lastSize;
  if (!_ready || size.x <= 0 || size.y <= 0) {
    error = fmt::format("cannot write {}: nothing was rendered", path);
    return false;
  }
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size.x) * size.y * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // GL rows run bottom-up; PNG rows top-down.
  const std::size_t stride = static_cast<std::size_t>(size.x) * 4;
  std::vector<unsigned char> flipped(pixels.size());
  for (int y = 0; y < size.y; ++y) {
    // With 3 rows, output rows 0, 1, 2 take GL rows 2, 1, 0.
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(stride * (size.y - 1 - y)), stride,
                flipped.begin() + static_cast<std::ptrdiff_t>(stride * y));
  }
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return WritePngFile(path, size, flipped.data(), error);
}

}  // namespace tovel
