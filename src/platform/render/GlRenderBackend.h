#pragma once
// The OpenGL backend: draws a draw list into the bound framebuffer in its passes (shadow map,
// lit scene, outlines, debug overlay, then the UI; GlShadowPass.h and the others say how). A
// list without a camera is a grey frame with its UI over it. Needs an OpenGL
// 3.3 core or OpenGL ES 3.0 context (the window's or an EglContext); every GL call goes through
// Gl.h. Capture reads the frame back from the bound framebuffer, so a window calls it before
// swapping its buffers. Main thread only, with the context current, also when destroyed.

#include <chrono>
#include <string>

#include "platform/render/GlMeshes.h"
#include "platform/render/GlOverlayPass.h"
#include "platform/render/GlShaders.h"
#include "platform/render/GlShadowPass.h"
#include "platform/render/GlUiPass.h"
#include "platform/render/RenderBackend.h"

namespace tovel {

class GlRenderBackend : public RenderBackend {
 public:
  // Compiles the shaders, uploads the meshes, makes the shadow map. False with a message when
  // the context cannot do what the backend needs; Draw then draws nothing.
  bool Init(std::string& error);

  void Draw(const DrawList& list) override;
  bool Capture(const std::string& path, std::string& error) override;

 private:
  bool _ready = false;
  GlShaders _shaders;
  GlMeshes _meshes;
  GlShadowPass _shadow;
  GlOverlayPass _overlay;
  GlUiPass _ui;
  glm::ivec2 _lastSize{0, 0};
  std::chrono::steady_clock::time_point _lastFrame{};
  float _frameMs = 0.0f;  // between the last two Draw calls, for the overlay
};

}  // namespace tovel
