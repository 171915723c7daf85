#pragma once
// The GL backend's programs and their uniform locations: lit (the scene, with the shadow
// lookup), depth (the shadow map), flat (overlay lines and bars), outline (silhouettes grown on
// screen, GlOutlinePass.h) and ui (the UI's quads, GlUiPass.h). The shader bodies are written once
// for OpenGL 3.3 core and OpenGL ES 3.0; only the version header differs. Main thread only, with
// the context current (also when destroyed).

#include <string>

#include "platform/render/Gl.h"

namespace tovel {

struct LitProgram {
  GLuint id = 0;
  GLint model = -1, normalMatrix = -1, viewProjection = -1, lightViewProjection = -1,
        normalOffset = -1, color = -1, lightColor = -1, toLight = -1, ambientSky = -1,
        ambientGround = -1, shadowStrength = -1, shadowTexel = -1, shadowRect = -1, shadowMap = -1,
        emblem = -1;
};

struct DepthProgram {
  GLuint id = 0;
  GLint model = -1, viewProjection = -1;
};

struct FlatProgram {
  GLuint id = 0;
  GLint model = -1, viewProjection = -1, color = -1;
};

// uScreen: the screen in pixels; uGrow: how far the silhouette grows, in pixels.
struct OutlineProgram {
  GLuint id = 0;
  GLint model = -1, normalMatrix = -1, viewProjection = -1, screen = -1, grow = -1, color = -1;
};

// uScreen: the screen in pixels; uTextures: the batch's kUiTextureSlots pages on units 0 to 3;
// uRange: per slot, the distance range of a distance-field page, 0 for a sprite page.
struct UiProgram {
  GLuint id = 0;
  GLint screen = -1, range = -1;
  GLint textures[4] = {-1, -1, -1, -1};
};

class GlShaders {
 public:
  GlShaders() = default;
  ~GlShaders();
  GlShaders(const GlShaders&) = delete;
  GlShaders& operator=(const GlShaders&) = delete;

  // Compiles and links them all. False with a message naming the shader that failed.
  bool Init(std::string& error);

  LitProgram lit;
  DepthProgram depth;
  FlatProgram flat;
  OutlineProgram outline;
  UiProgram ui;
};

}  // namespace tovel
