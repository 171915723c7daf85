#pragma once
// The GL backend's three programs and their uniform locations: lit (the scene, with the shadow
// lookup), depth (the shadow map) and flat (outline silhouettes, overlay lines and bars). The
// shader bodies are written once for OpenGL 3.3 core and OpenGL ES 3.0; only the version header
// differs. Main thread only, with the context current (also when destroyed).

#include <string>

#include "platform/render/Gl.h"

namespace tovel {

struct LitProgram {
  GLuint id = 0;
  GLint model = -1, normalMatrix = -1, viewProjection = -1, lightViewProjection = -1,
        normalOffset = -1, color = -1, lightColor = -1, toLight = -1, ambientSky = -1,
        ambientGround = -1, shadowStrength = -1, shadowTexel = -1, shadowRect = -1, shadowMap = -1;
};

struct DepthProgram {
  GLuint id = 0;
  GLint model = -1, viewProjection = -1;
};

// uOffset shifts the drawing on screen, in clip units per w.
struct FlatProgram {
  GLuint id = 0;
  GLint model = -1, viewProjection = -1, offset = -1, color = -1;
};

class GlShaders {
 public:
  GlShaders() = default;
  ~GlShaders();
  GlShaders(const GlShaders&) = delete;
  GlShaders& operator=(const GlShaders&) = delete;

  // Compiles and links all three. False with a message naming the shader that failed.
  bool Init(std::string& error);

  LitProgram lit;
  DepthProgram depth;
  FlatProgram flat;
};

}  // namespace tovel
