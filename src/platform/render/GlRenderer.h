#pragma once
// The OpenGL renderer: draws the current world through its main camera with one directional
// light (the first Light) and its shadow map, ambient light, the renderers' colours, the
// outline effect, and on request a debug overlay. Needs an OpenGL 3.3 core context (the
// window's or an EglContext); shaders keep to what OpenGL ES 3.0 also has.
//
// The built-in meshes are those of BuiltinMeshes.h.
// Any other name is drawn as a cube after one log line naming the object and the field.
//
// Outlines are drawn with the stencil buffer: the outlined renderers' silhouettes are marked,
// then the silhouettes are drawn again shifted by the line thickness in eight directions where
// nothing is marked yet. Erasing markers mark their silhouette without drawing a line, so they
// cut the lines of others. The cost is a few draws of the outlined meshes, not a screen pass.
// Main thread only, with the context current.

#include <memory>
#include <string>

#include <glm/vec2.hpp>

namespace tovel {

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();  // needs the context still current
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Needs a current OpenGL 3.3 core context (functions through libepoxy). False with a message
  // when the context cannot do what the renderer needs.
  bool Init(std::string& error);
  // Draws the current world through its main camera into the bound framebuffer, `size` pixels
  // (the camera's aspect comes from Input::ScreenSize, which the backend keeps equal to it).
  // With no main camera: clears to a neutral colour.
  void Render(glm::ivec2 size);
  // The last rendered frame as a PNG file, read back from the bound framebuffer (so call it
  // before a window swaps its buffers). False with a message on failure.
  bool WritePng(const std::string& path, std::string& error);
  // Collider boxes, cells and goal volumes drawn as lines, and the frame time, over the frame.
  void SetDebugOverlay(bool on);
  bool DebugOverlay() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace tovel
