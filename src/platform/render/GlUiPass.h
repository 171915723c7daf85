#pragma once
// The UI pass: the draw list's UI quads (DrawList.h) over everything drawn before them (the 3D
// view, the debug overlay), batch by batch, premultiplied alpha blending, no depth test. Each
// page (a UiTexture key) becomes one GPU texture the first time a list names it, and stays for
// the pass's life: distance fields as one channel, sprites as RGBA. The vertices and indices
// stream through one buffer pair, refilled every frame. Main thread only, with the context
// current (also when destroyed).

#include <cstdint>
#include <unordered_map>

#include "platform/render/DrawList.h"
#include "platform/render/Gl.h"
#include "platform/render/GlShaders.h"

namespace tovel {

class GlUiPass {
 public:
  GlUiPass() = default;
  ~GlUiPass();
  GlUiPass(const GlUiPass&) = delete;
  GlUiPass& operator=(const GlUiPass&) = delete;

  // Makes the vertex array and its buffers.
  void Init();
  void Draw(const DrawList& list, const GlShaders& shaders);

  // The GPU texture of a page, uploaded on first use.
  GLuint Texture(const UiTexture& texture);

  // Binds the UI program's vertex layout for the buffer bound to GL_ARRAY_BUFFER (the pass's
  // own, or a caller's).
  static void SetVertexLayout();

 private:
  GLuint _vao = 0, _vbo = 0, _ibo = 0;
  std::unordered_map<std::uint64_t, GLuint> _textures;
};

}  // namespace tovel
