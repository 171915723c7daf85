/*
 * Uploads a frame's UI geometry in one go, then issues an indexed draw per batch with its pages
 * bound to the first texture units. Init must run before Draw, which binds the vertex array made
 * there. Draw gets its pages through Texture, whose cache keeps the GPU textures until the
 * destructor deletes them. After drawing, Draw leaves depth testing and depth writes on, blending
 * and scissoring off.
 */
#include "platform/render/GlUiPass.h"

#include <cstddef>

namespace tovel {

GlUiPass::~GlUiPass() {
  // Only what Init and Texture made: without a context no GL call may be made at all.
  for (const auto& [key, texture] : _textures) glDeleteTextures(1, &texture);
  if (_vao != 0) glDeleteVertexArrays(1, &_vao);
  if (_vbo != 0) glDeleteBuffers(1, &_vbo);
  if (_ibo != 0) glDeleteBuffers(1, &_ibo);
}

// glVertexAttribPointer records the buffer bound at the call in the bound vertex array, so both
// must be bound beforehand. Locations 0 to 4 must match the inputs of the UI vertex shader.
void GlUiPass::SetVertexLayout() {
  const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
  constexpr GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, colour)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, slot)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, sharpness)));
}

void GlUiPass::Init() {
  glGenVertexArrays(1, &_vao);
  glBindVertexArray(_vao);
  glGenBuffers(1, &_vbo);
  glGenBuffers(1, &_ibo);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  SetVertexLayout();
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);  // part of the vertex array's state
  glBindVertexArray(0);
}

// A hit returns the texture as first uploaded: new pixels or a new size under the same key are not
// picked up. A miss leaves the new texture bound to the active unit.
GLuint GlUiPass::Texture(const UiTexture& texture) {
  if (auto it = _textures.find(texture.key); it != _textures.end()) return it->second;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const bool field = texture.format == UiTexture::Format::DistanceField;
  // One byte per pixel for a field, four for a sprite: 64 x 32 needs 2048 or 8192. A negative side
  // counts as 0.
  const std::size_t bytes = static_cast<std::size_t>(texture.size.x > 0 ? texture.size.x : 0) *
                            static_cast<std::size_t>(texture.size.y > 0 ? texture.size.y : 0) *
                            (field ? 1u : 4u);
  // A page whose pixels do not fill its size is left blank rather than read past its end.
  const void* pixels =
      texture.pixels && texture.pixels->size() >= bytes ? texture.pixels->data() : nullptr;
  // Rows are packed without padding. With GL's default alignment of 4, a field page 5 pixels wide
  // would be read as 8 bytes a row and come out skewed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, field ? GL_R8 : GL_RGBA8, texture.size.x, texture.size.y, 0,
               field ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  _textures.emplace(texture.key, id);
  return id;
}

void GlUiPass::Draw(const DrawList& list, const GlShaders& shaders) {
  if (list.uiBatches.empty() || list.uiIndices.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // The colours already carry their alpha, so the source is added whole: white at half alpha, 0.5
  // in all four channels, over black gives 0.5.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

  const UiProgram& ui = shaders.ui;
  glUseProgram(ui.id);
  glUniform2f(ui.screen, static_cast<float>(list.screenSize.x),
              static_cast<float>(list.screenSize.y));
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.uiVertices.size() * sizeof(UiVertex)),
               list.uiVertices.data(), GL_STREAM_DRAW);
  // Lands in _ibo through the vertex array bound above, which holds the element buffer binding.
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(list.uiIndices.size() * sizeof(std::uint32_t)),
               list.uiIndices.data(), GL_STREAM_DRAW);

  for (const UiBatch& batch : list.uiBatches) {
    if (batch.indexCount == 0) continue;
    float range[kUiTextureSlots] = {};
    for (int slot = 0; slot < kUiTextureSlots; ++slot) {
      const std::int32_t index = batch.textures[static_cast<std::size_t>(slot)];
      if (index < 0 || static_cast<std::size_t>(index) >= list.uiTextures.size()) continue;
      const UiTexture& texture = list.uiTextures[static_cast<std::size_t>(index)];
      // The unit is chosen first, since Texture binds to the active one on a miss.
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + slot));
      glBindTexture(GL_TEXTURE_2D, Texture(texture));
      if (texture.format == UiTexture::Format::DistanceField) {
        // A page baked without a range still needs a positive one to be read as a field.
        range[slot] = texture.distanceRange > 0.0f ? texture.distanceRange : 1.0f;
      }
    }
    glUniform4f(ui.range, range[0], range[1], range[2], range[3]);
    if (batch.clip) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(batch.clip->x, batch.clip->y, batch.clip->z, batch.clip->w);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    // The offset is in bytes: firstIndex 6 starts at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(batch.firstIndex * sizeof(std::uint32_t)));
  }

  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace tovel
