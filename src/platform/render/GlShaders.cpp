/*
 * Holds the GLSL sources of the renderer's five programs and builds them into linked GL programs
 * with their uniform locations looked up. Init drives it: for each program LinkProgram compiles a
 * vertex and a fragment body through CompileShader, which puts the header for the running context
 * in front of the body. The first failure stops Init, leaving a message in `error`. The context
 * must be current from Init until the destructor has deleted the programs. Uniform values are left
 * to the drawing code, except the UI's texture units, which are fixed here.
 */
#include "platform/render/GlShaders.h"

#include <fmt/format.h>

namespace tovel {

namespace {

// Every shader starts with one of these headers; nothing below may use what OpenGL ES 3.0
// lacks, so the same bodies serve a desktop 3.3 core context and an ES 3.0 (WebGL2) one.
constexpr const char* kDesktopHeader = "#version 330 core\n";
// OpenGL ES gives fragment shaders no default precision for float or sampler2DShadow, so
// kLitFragment would not compile there without these two precision lines.
constexpr const char* kEsHeader =
    "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";

// uModel[3] is the object's translation, so vFromOrigin is a world-space offset: an emblem keeps
// its size and direction when the object is scaled or turned. The normal is normalised before it
// is used, which makes uNormalOffset a length in world units whatever scale uNormalMatrix carries.
// The attribute locations are fixed in the source, and aPosition is at 0 in the mesh programs, so
// one vertex layout can feed them all.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uNormalOffset;
out vec3 vNormal;
out vec4 vShadowPosition;
out vec2 vFromOrigin;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec3 normal = normalize(uNormalMatrix * aNormal);
  vNormal = normal;
  // The emblem's plane: world x, z from the object's origin; -z is up the emblem, so the
  // default camera (beyond the last row, looking along -z) sees it upright.
  vFromOrigin = vec2(world.x - uModel[3].x, uModel[3].z - world.z);
  // Looking the shadow up a little off the surface keeps lit faces free of acne.
  vShadowPosition = uLightViewProjection * vec4(world.xyz + normal * uNormalOffset, 1.0);
  gl_Position = uViewProjection * world;
}
)";

// Emblems appear only where the normal is within about 26 degrees of straight up (y above 0.9).
// Positive uEmblem values other than 1 to 6 draw a ring from radius 0.11 to 0.23. EmblemTone
// darkens a grey of 0.5 to 0.06 and lifts black to 0.68. The shadow taps sit 0.75 texel either
// side of the point, and the lookup is skipped for surfaces facing away from the light. With
// uShadowStrength 0.5 and one tap of four lit, direct light is scaled by 0.625. The square root
// already encodes the output, so linear 0.25 is written as 0.5.
constexpr const char* kLitFragment = R"(
uniform vec3 uColor;
uniform vec3 uLightColor;
uniform vec3 uToLight;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
// Where the casters lie in the map (u, v from .xy to .zw), shrunk by the taps' reach: outside
// it every tap reads a cleared texel, so the answer is known without a lookup.
uniform vec4 uShadowRect;
uniform sampler2DShadow uShadowMap;
// Emblem.h's values; 0 for none.
uniform int uEmblem;
in vec3 vNormal;
in vec4 vShadowPosition;
in vec2 vFromOrigin;
layout(location = 0) out vec4 fragColor;

// The emblems as signed distances (negative inside) in world units, about 0.22 across the
// middle: half a cell, clear of a rounded block's rims.
float Box(vec2 p, vec2 half_) {
  vec2 q = abs(p) - half_;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
}
float Triangle(vec2 p, float r) {
  const float k = 1.7320508;
  p.x = abs(p.x) - r;
  p.y = p.y + r / k;
  if (p.x + k * p.y > 0.0) p = vec2(p.x - k * p.y, -k * p.x - p.y) / 2.0;
  p.x -= clamp(p.x, -2.0 * r, 0.0);
  return -length(p) * sign(p.y);
}
float Star(vec2 p, float r, float inner) {
  const vec2 k1 = vec2(0.80901699, -0.58778525);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = inner * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
float EmblemDistance(int emblem, vec2 p) {
  if (emblem == 1) return length(p) - 0.22;
  if (emblem == 2) return Box(p, vec2(0.18));
  if (emblem == 3) return Triangle(p + vec2(0.0, 0.04), 0.25);
  if (emblem == 4) return min(Box(p, vec2(0.24, 0.075)), Box(p, vec2(0.075, 0.24)));
  if (emblem == 5) return (abs(p.x) + abs(p.y) - 0.26) * 0.70710678;
  if (emblem == 6) return Star(p, 0.27, 0.45);
  return abs(length(p) - 0.17) - 0.06;
}

// The emblem's tone: well apart from the colour in luminance, so it reads in grey.
vec3 EmblemTone(vec3 albedo) {
  float luminance = dot(albedo, vec3(0.2126, 0.7152, 0.0722));
  return luminance > 0.12 ? albedo * 0.12 : mix(albedo, vec3(0.85), 0.8);
}

float Lit() {
  vec3 p = vShadowPosition.xyz / vShadowPosition.w * 0.5 + 0.5;
  if (p.z >= 1.0 || any(lessThan(p.xy, uShadowRect.xy)) || any(greaterThan(p.xy, uShadowRect.zw))) {
    return 1.0;
  }
  // Four taps of the hardware's 2 x 2 comparison, a texel and a half apart: a soft edge a few
  // texels wide for the cost of four lookups (software rendering pays for every one).
  float sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 offset = (vec2(float(i % 2), float(i / 2)) - 0.5) * 1.5 * uShadowTexel;
    sum += texture(uShadowMap, vec3(p.xy + offset, p.z - 0.0015));
  }
  return sum / 4.0;
}

void main() {
  vec3 normal = normalize(vNormal);
  vec3 albedo = uColor;  // already linear
  if (uEmblem > 0 && normal.y > 0.9) {
    float d = EmblemDistance(uEmblem, vFromOrigin);
    float edge = max(fwidth(d), 0.0001);  // about a pixel: a smooth rim at any distance
    albedo = mix(albedo, EmblemTone(albedo), 1.0 - smoothstep(-edge, edge, d));
  }
  float facing = dot(normal, uToLight);
  float direct = max(facing, 0.0);
  if (direct > 0.0 && uShadowStrength > 0.0) direct *= mix(1.0, Lit(), uShadowStrength);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, normal.y * 0.5 + 0.5);
  vec3 linear = albedo * (ambient + uLightColor * direct);
  // Gamma 2: a square root is far cheaper than pow on software rendering.
  fragColor = vec4(sqrt(linear), 1.0);
}
)";

// The depths this writes are compared with vShadowPosition in the lit program, so its
// uViewProjection has to be the matrix given there as uLightViewProjection; with any other the
// shadows would not line up with their casters.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0); }
)";

// The shadow map's depth comes from gl_Position alone; the constant colour matters only if a
// colour buffer is attached.
constexpr const char* kDepthFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Flat colour: the overlay's lines and bars.
constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0); }
)";

// The outline's silhouettes, grown on screen by uGrow pixels: each vertex moves that far along
// the direction its smooth normal takes on screen (the projection's derivative along it, so
// perspective is followed), which widens a silhouette evenly in one draw. uGrow 0 draws the
// silhouette itself.
constexpr const char* kOutlineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec3 aSmoothNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec2 uScreen;
uniform float uGrow;
void main() {
  vec4 clip = uViewProjection * uModel * vec4(aPosition, 1.0);
  vec4 along = uViewProjection * vec4(uNormalMatrix * aSmoothNormal, 0.0);
  vec2 pixels = (along.xy * clip.w - clip.xy * along.w) * uScreen;
  float length2 = dot(pixels, pixels);
  if (uGrow > 0.0 && length2 > 0.0) {
    clip.xy += pixels * inversesqrt(length2) * uGrow * 2.0 / uScreen * clip.w;
  }
  gl_Position = clip;
}
)";

// Serves both the flat and the outline program. Each has its own uColor, so setting it in one does
// not change the other. Alpha is passed through unchanged.
constexpr const char* kFlatFragment = R"(
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// The UI's quads in screen pixels: a flat colour (slot -1) or one of the batch's four pages,
// sprites multiplied with the colour, distance fields cut at their edge with a ramp one screen
// pixel wide (vSharpness: the screen pixels a texel of distance spans). Colours come
// premultiplied. Samplers cannot be indexed by a varying in OpenGL ES 3.0, hence the chain.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
layout(location = 3) in float aSlot;
layout(location = 4) in float aSharpness;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColour;
flat out int vSlot;
out float vSharpness;
void main() {
  vUv = aUv;
  vColour = aColour;
  vSlot = int(floor(aSlot + 0.5));
  vSharpness = aSharpness;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Each slot has its own component of uRange: 0 marks a page of sprites, a positive value a
// distance field, of which only the red channel is read. With range 4, a byte of 160 is (160 -
// 128) * 4 / 128 = 1 texel inside the edge. At sharpness 2 the ramp runs from -0.25 to 0.25 texel,
// one screen pixel in all, so that texel is fully covered, while a byte of 128 gives half
// coverage. The lower bound on vSharpness keeps the division finite.
constexpr const char* kUiFragment = R"(
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform sampler2D uTexture2;
uniform sampler2D uTexture3;
uniform vec4 uRange;
in vec2 vUv;
in vec4 vColour;
flat in int vSlot;
in float vSharpness;
layout(location = 0) out vec4 fragColor;
void main() {
  if (vSlot < 0) {
    fragColor = vColour;
    return;
  }
  vec4 texel;
  float range;
  if (vSlot == 0) {
    texel = texture(uTexture0, vUv);
    range = uRange.x;
  } else if (vSlot == 1) {
    texel = texture(uTexture1, vUv);
    range = uRange.y;
  } else if (vSlot == 2) {
    texel = texture(uTexture2, vUv);
    range = uRange.z;
  } else {
    texel = texture(uTexture3, vUv);
    range = uRange.w;
  }
  if (range > 0.0) {
    // The byte is 128 on the edge and steps range / 128 texels, positive inside.
    float distance = (texel.r * 255.0 - 128.0) * range / 128.0;
    float halfRamp = 0.5 / max(vSharpness, 0.001);
    fragColor = vColour * smoothstep(-halfRamp, halfRamp, distance);
  } else {
    fragColor = vColour * texel;
  }
}
)";

// Returns 0 with `error` set on failure; otherwise the caller owns the shader.
GLuint CompileShader(GLenum kind, const char* body, const char* name, std::string& error) {
  GLuint shader = glCreateShader(kind);
  // GL joins the two strings into one source. The header goes first because #version must precede
  // all other code.
  const char* sources[] = {gl::IsDesktop() ? kDesktopHeader : kEsHeader, body};
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // A longer log is cut to 1023 characters and stays null-terminated.
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    error = fmt::format("renderer: the {} {} shader does not compile: {}", name,
                        kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Returns a program the caller owns, or 0 with `error` set; no shader or program is left behind on
// any failing path. `name` only labels the messages.
GLuint LinkProgram(const char* vertex, const char* fragment, const char* name, std::string& error) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, name, error);
  if (vs == 0) return 0;
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, name, error);
  if (fs == 0) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here; GL frees them together with the program,
  // so success and failure need no further clean-up.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    error = fmt::format("renderer: the {} shaders do not link: {}", name, log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace

// Also cleans up after an Init that stopped halfway: LinkProgram's 0 is stored as the id, so a
// program that failed is skipped and those linked before it are deleted.
GlShaders::~GlShaders() {
  // Only what Init made: without a context no GL call may be made at all.
  if (lit.id != 0) glDeleteProgram(lit.id);
  if (depth.id != 0) glDeleteProgram(depth.id);
  if (flat.id != 0) glDeleteProgram(flat.id);
  if (outline.id != 0) glDeleteProgram(outline.id);
  if (ui.id != 0) glDeleteProgram(ui.id);
}

// Expects a fresh object, since the ids are assigned without deleting earlier programs. After
// false the locations are not filled in, so nothing may be drawn with it.
bool GlShaders::Init(std::string& error) {
  lit.id = LinkProgram(kLitVertex, kLitFragment, "lit", error);
  if (lit.id == 0) return false;
  depth.id = LinkProgram(kDepthVertex, kDepthFragment, "shadow", error);
  if (depth.id == 0) return false;
  flat.id = LinkProgram(kFlatVertex, kFlatFragment, "flat", error);
  if (flat.id == 0) return false;
  outline.id = LinkProgram(kOutlineVertex, kFlatFragment, "outline", error);
  if (outline.id == 0) return false;
  ui.id = LinkProgram(kUiVertex, kUiFragment, "ui", error);
  if (ui.id == 0) return false;

  // Locations belong to one linked program, so they are asked for after linking and separately for
  // each, even where names match. A name that is misspelt or optimised away gives -1, and GL
  // silently ignores values set at -1, so a renamed uniform shows up as wrong drawing, not as an
  // error.
  auto at = [](GLuint program, const char* name) { return glGetUniformLocation(program, name); };
  lit.model = at(lit.id, "uModel");
  lit.normalMatrix = at(lit.id, "uNormalMatrix");
  lit.viewProjection = at(lit.id, "uViewProjection");
  lit.lightViewProjection = at(lit.id, "uLightViewProjection");
  lit.normalOffset = at(lit.id, "uNormalOffset");
  lit.color = at(lit.id, "uColor");
  lit.lightColor = at(lit.id, "uLightColor");
  lit.toLight = at(lit.id, "uToLight");
  lit.ambientSky = at(lit.id, "uAmbientSky");
  lit.ambientGround = at(lit.id, "uAmbientGround");
  lit.shadowStrength = at(lit.id, "uShadowStrength");
  lit.shadowTexel = at(lit.id, "uShadowTexel");
  lit.shadowRect = at(lit.id, "uShadowRect");
  lit.shadowMap = at(lit.id, "uShadowMap");
  lit.emblem = at(lit.id, "uEmblem");
  depth.model = at(depth.id, "uModel");
  depth.viewProjection = at(depth.id, "uViewProjection");
  flat.model = at(flat.id, "uModel");
  flat.viewProjection = at(flat.id, "uViewProjection");
  flat.color = at(flat.id, "uColor");
  outline.model = at(outline.id, "uModel");
  outline.normalMatrix = at(outline.id, "uNormalMatrix");
  outline.viewProjection = at(outline.id, "uViewProjection");
  outline.screen = at(outline.id, "uScreen");
  // In pixels of uScreen. Clip space spans 2 units across the screen: growing by 3 on a width of
  // 1000 moves a vertex by 3 * 2 / 1000 = 0.006, multiplied by clip.w to cancel the perspective
  // divide. A vertex whose smooth normal has no direction on screen stays where it is.
  outline.grow = at(outline.id, "uGrow");
  outline.color = at(outline.id, "uColor");
  // Pixel (0, 0) maps to (-1, -1), the lower left corner of the viewport; on a width of 800, x =
  // 400 lands in the middle.
  ui.screen = at(ui.id, "uScreen");
  ui.range = at(ui.id, "uRange");
  // glUniform1i writes to the program in use, so ui must be bound before its samplers are set.
  glUseProgram(ui.id);
  for (int unit = 0; unit < 4; ++unit) {
    const std::string name = "uTexture" + std::to_string(unit);
    ui.textures[unit] = at(ui.id, name.c_str());
    // The unit is stored in the program and lasts across draws, so drawing only has to bind the
    // pages: slot 2 reads uTexture2 from unit 2 and its range from uRange.z.
    glUniform1i(ui.textures[unit], unit);
  }
  // Leaves no program bound, so the caller must choose one before it draws or sets uniforms.
  glUseProgram(0);
  return true;
}

}  // namespace tovel
