/*
 * Draws the current World into whichever framebuffer is bound, keeping its GL objects and frame
 * history in Impl. Init builds the programs, meshes and shadow map. Render then collects the
 * active mesh renderers into a list of items, draws the casters among them into the shadow map,
 * shades the items, and lays outlines and the debug overlay on top. The overlay walks the World
 * itself instead of using the items. WritePng reads back the last Render's picture, so the same
 * framebuffer has to be bound still.
 */
#include "platform/render/GlRenderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include <epoxy/gl.h>
#include <fmt/format.h>
#include <stb/stb_image_write.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/BuiltinMeshes.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OutlineEffect.h"
#include "platform/render/OutlineMarker.h"

namespace tovel {

namespace {

// Every shader starts with one of these headers; nothing below may use what OpenGL ES 3.0
// lacks, so the same bodies serve a desktop 3.3 core context and an ES 3.0 (WebGL2) one.
constexpr const char* kDesktopHeader = "#version 330 core\n";
// GLSL ES gives fragment shaders no default precision for floats, nor any for sampler2DShadow, so
// the lit fragment shader would not compile without these lines. The #version line must come
// before everything else, which is why the bodies carry none.
constexpr const char* kEsHeader =
    "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";

// Takes each vertex to clip space for the camera and, pushed along its normal, to the light's
// space for the shadow lookup. The normal is normalised after the matrix because the inverse
// transpose changes its length under scale. Locations 0 and 1 must agree with the attribute
// pointers in Upload.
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
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vec3 normal = normalize(uNormalMatrix * aNormal);
  vNormal = normal;
  // Looking the shadow up a little off the surface keeps lit faces free of acne.
  vShadowPosition = uLightViewProjection * vec4(world.xyz + normal * uNormalOffset, 1.0);
  gl_Position = uViewProjection * world;
}
)";

// Ambient light follows the normal's height: y of -1 gives the ground colour, 0 an even mix, 1 the
// sky. Direct light falls with the angle and is then dimmed by Lit, so with a strength of 0.85 a
// fully shadowed point keeps 0.15 of it. Faces turned from the light skip the lookup, having no
// direct light to dim. The taps sit 0.75 texel from the point on both axes, and the 0.0015 taken
// off the depth helps keep a surface from shadowing itself.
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
in vec3 vNormal;
in vec4 vShadowPosition;
layout(location = 0) out vec4 fragColor;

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
  float facing = dot(normal, uToLight);
  float direct = max(facing, 0.0);
  if (direct > 0.0 && uShadowStrength > 0.0) direct *= mix(1.0, Lit(), uShadowStrength);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, normal.y * 0.5 + 0.5);
  vec3 linear = albedo * (ambient + uLightColor * direct);
  // Gamma 2: a square root is far cheaper than pow on software rendering.
  fragColor = vec4(sqrt(linear), 1.0);
}
)";

// Draws the casters as the light sees them: here uViewProjection is given the light's matrix, not
// the camera's.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * uModel * vec4(aPosition, 1.0); }
)";

// The shadow framebuffer's draw buffer is GL_NONE, so this colour is dropped and only depth is
// kept.
constexpr const char* kDepthFragment = R"(
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Flat colour: outline silhouettes (shifted on screen by uOffset, in clip units per w) and
// the overlay's lines and bars.
constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform vec2 uOffset;
void main() {
  vec4 clip = uViewProjection * uModel * vec4(aPosition, 1.0);
  clip.xy += uOffset * clip.w;
  gl_Position = clip;
}
)";

// The colour goes out as given, without the lit shader's square root, so callers pass display
// values, not linear ones.
constexpr const char* kFlatFragment = R"(
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Texels along each side of the square map. The map is fitted to the scene, so bigger scenes get
// coarser shadows: 20 units across make texels of about 0.02 units.
constexpr int kShadowMapSize = 1024;
constexpr float kPi = 3.14159265358979f;

// A mesh on the GPU. A vao of 0 means nothing was uploaded, which Release relies on; count is the
// number of indices, as glDrawElements wants it, not of triangles.
struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
};

// Fills static vertex and index buffers and records both in a vertex array, so a draw needs just
// vao and count. The indices are 32-bit and have to match the GL_UNSIGNED_INT of the draw calls.
GpuMesh Upload(const MeshData& data) {
  GpuMesh mesh;
  glGenVertexArrays(1, &mesh.vao);
  glBindVertexArray(mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &mesh.ibo);
  // The index buffer binding is stored in the vertex array, so it has to be made while the vao is
  // bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
  glEnableVertexAttribArray(1);
  // The last argument is a byte offset into the bound buffer, not an address: the normal starts
  // one vec3 into the vertex.
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(sizeof(glm::vec3)));
  // Unbound so that index buffers bound later do not end up in this mesh's vertex array.
  glBindVertexArray(0);
  mesh.count = static_cast<GLsizei>(data.indices.size());
  return mesh;
}

// Clearing the struct makes a second call return at the test, instead of deleting names that GL
// may have given to new objects by then.
void Release(GpuMesh& mesh) {
  if (mesh.vao == 0) return;
  glDeleteVertexArrays(1, &mesh.vao);
  glDeleteBuffers(1, &mesh.vbo);
  glDeleteBuffers(1, &mesh.ibo);
  mesh = {};
}

// Hands GL the header and the body as two strings that compile as one source. On failure it sets
// error, deletes the shader and returns 0, so the caller owns a shader only when the result is not
// 0.
GLuint CompileShader(GLenum kind, const char* body, const char* name, std::string& error) {
  GLuint shader = glCreateShader(kind);
  const char* sources[] = {epoxy_is_desktop_gl() ? kDesktopHeader : kEsHeader, body};
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // A longer log is cut to 1023 characters and the terminator.
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    error = fmt::format("renderer: the {} {} shader does not compile: {}", name,
                        kind == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Compiles both stages and links them. The caller owns the returned program; 0 means a stage or
// the link failed, with the reason in error and nothing left to delete.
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
  // An attached shader is only flagged for deletion here and goes away with the program, so
  // neither outcome below leaves one behind.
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

// Alpha is dropped; the lit shader writes 1.0 for it in any case.
glm::vec3 Rgb(Color c) { return {c.r, c.g, c.b}; }

// Multiplies so that a point is scaled first, then turned, then moved: with scale 2, no turn and
// position (5, 0, 0), a local x of 0.5 lands at 6.
glm::mat4 WorldMatrix(const Transform& t) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), t.Position());
  m *= glm::mat4_cast(t.Rotation());
  return glm::scale(m, t.LossyScale());
}

// What one renderer draws this frame.
struct Item {
  // These pointers are borrowed: renderer and marker from the World's components, mesh from Impl.
  // Items therefore live no longer than the Render call that collects them.
  const MeshRenderer* renderer = nullptr;
  const GpuMesh* mesh = nullptr;
  glm::mat4 model{1.0f};
  glm::vec3 color{1.0f};
  float size = 0.0f;     // the world box's diagonal, for drawing small things first
  glm::vec3 corners[8];  // the mesh's box (the unit cell) in the world
  const OutlineMarker* marker = nullptr;
};

// Whether the item's shadow can fall on any other item, with the light shining along
// `direction`. Every built-in mesh is convex, so an item never shadows its own lit faces (those
// facing the light); what lies in its shadow, outside it, lies beyond one of its box's faces
// that look away from the light (the shadow of a convex shape is the shape swept along the
// light, and the sweep leaves it through those faces). So an item that has every corner of
// every other item inside those faces shadows nothing, and the shadow map can do without it:
// the diorama's base under the board is the usual case, a big caster that covers the whole map
// while it can only darken its own faces turned away from the light, which are unlit anyway.
bool ShadowsAnother(const std::vector<Item>& items, std::size_t self, glm::vec3 direction) {
  const Item& a = items[self];
  const glm::mat3 axes(a.model);
  // Without volume the axes have no inverse to take the face normals from.
  if (std::abs(glm::determinant(axes)) < 1e-12f) return true;    // flat: keep it, to be safe
  const glm::mat3 normals = glm::transpose(glm::inverse(axes));  // columns: face normals
  const glm::vec3 centre(a.model[3]);
  glm::vec3 planeNormal[3];
  float planeOffset[3];
  int planes = 0;
  // Each axis stands for a pair of opposite faces, of which at most one looks away from the light,
  // so there are at most three planes.
  for (int k = 0; k < 3; ++k) {
    glm::vec3 n = glm::normalize(normals[k]);
    const float facing = glm::dot(n, direction);
    if (std::abs(facing) < 1e-6f) continue;  // parallel to the light: its sweep stays inside
    if (facing < 0.0f) n = -n;               // the face of this pair that looks away
    // The face's plane through the centre shifted by half the box along the axis.
    const float half = std::abs(glm::dot(n, axes[k])) * 0.5f;
    // For an unturned unit cube at the origin and light straight down, only the y axis counts: n
    // is (0, -1, 0) and the offset 0 + 0.5, so a corner lies beyond the plane once its y is below
    // -0.5.
    planeNormal[planes] = n;
    planeOffset[planes] = glm::dot(n, centre) + half;
    ++planes;
  }
  // A corner lying exactly in a face's plane is not beyond it, but rounding could push it a hair
  // past. The slack grows with the box: a diagonal of 20 gives 0.002.
  const float tolerance = 1e-4f * std::max(1.0f, a.size);
  // One corner beyond one plane settles it, even if the shadow would miss that item, so doubtful
  // casters are kept. Render asks this for each casting item, so the work can grow with the square
  // of the item count.
  for (std::size_t j = 0; j < items.size(); ++j) {
    if (j == self) continue;
    for (const glm::vec3& p : items[j].corners) {
      for (int k = 0; k < planes; ++k) {
        if (glm::dot(planeNormal[k], p) > planeOffset[k] + tolerance) return true;
      }
    }
  }
  // An item with volume that is alone in the scene also ends here and casts nothing.
  return false;
}

// Indexes Impl::meshes. Count sizes that array, so it has to stay last.
enum class MeshKind { Cube, Plane, Cylinder, RoundedBlock, Count };

}  // namespace

// What the renderer keeps between frames. After an Init that failed part-way, made is true and
// ready false: the destructor then frees what exists, while Render draws nothing.
struct GlRenderer::Impl {
  bool made = false;  // Init ran, so GL objects may exist (and a context was current)
  bool ready = false;
  bool overlay = false;
  GLuint lit = 0, depth = 0, flat = 0;
  GpuMesh meshes[static_cast<int>(MeshKind::Count)];
  GLuint shadowFramebuffer = 0, shadowMap = 0;
  GLuint lineVao = 0, lineVbo = 0;
  // The size given to the latest Render, which is how much WritePng reads back.
  glm::ivec2 lastSize{0, 0};
  // Renderers whose mesh file was already reported, so the log gets one line per renderer and not
  // one per frame.
  std::unordered_set<Id> reportedMeshes;
  // The clock's epoch stands for no frame yet.
  std::chrono::steady_clock::time_point lastFrame{};
  float frameMs = 0.0f;

  // Init fills this by position, so the members' order must match the list of names there. A
  // swapped pair would still compile, since they are all GLint.
  struct LitUniforms {
    GLint model, normalMatrix, viewProjection, lightViewProjection, normalOffset, color, lightColor,
        toLight, ambientSky, ambientGround, shadowStrength, shadowTexel, shadowRect, shadowMap;
  } litU{};
  // GL silently ignores a uniform set at location -1, which is also what a lookup gives for a name
  // the program does not use.
  GLint depthModel = -1, depthViewProjection = -1;
  GLint flatModel = -1, flatViewProjection = -1, flatOffset = -1, flatColor = -1;

  const GpuMesh& MeshFor(const MeshRenderer& renderer);
  void Collect(std::vector<Item>& items, glm::vec3& boundsMin, glm::vec3& boundsMax);
  void DrawOutlines(const std::vector<Item>& items, const glm::mat4& viewProjection,
                    const OutlineEffect& effect, glm::ivec2 size);
  void DrawOverlay(const glm::mat4& viewProjection, glm::ivec2 size);
  void DrawLines(const std::vector<glm::vec3>& points, GLenum mode, const glm::mat4& viewProjection,
                 glm::vec4 colour);
};

// Picks the uploaded mesh by name, with the cube as the fallback for names it does not know, so a
// renderer always has something to draw.
const GpuMesh& GlRenderer::Impl::MeshFor(const MeshRenderer& renderer) {
  const std::string& name = renderer._mesh;
  if (name == "cube") return meshes[static_cast<int>(MeshKind::Cube)];
  if (name == "plane") return meshes[static_cast<int>(MeshKind::Plane)];
  if (name == "cylinder") return meshes[static_cast<int>(MeshKind::Cylinder)];
  if (name == "rounded-block") return meshes[static_cast<int>(MeshKind::RoundedBlock)];
  // A name MeshRenderer already rejects was logged when it woke; a mesh file is not drawn yet.
  std::string why;
  // The order matters: insert runs only for names CheckMesh accepts, so a rejected name does not
  // use up the renderer's single report.
  if (MeshRenderer::CheckMesh(name, why) && reportedMeshes.insert(renderer.GetId()).second) {
    Log::Format(
        "MeshRenderer on \"{}\": _mesh \"{}\": mesh files are not drawn yet; drawing a cube",
        renderer.GetObject().GetName(), name);
  }
  return meshes[static_cast<int>(MeshKind::Cube)];
}

// Appends an item for each active, enabled MeshRenderer in hierarchy order and grows the bounds
// over their world boxes. Without any, the bounds stay inverted (1e30 to -1e30), so the caller
// must check that there are items before using them. The boxes assume that a mesh fits the cell
// from -0.5 to 0.5; one reaching outside it would get wrong shadow bounds.
void GlRenderer::Impl::Collect(std::vector<Item>& items, glm::vec3& boundsMin,
                               glm::vec3& boundsMax) {
  boundsMin = glm::vec3(1e30f);
  boundsMax = glm::vec3(-1e30f);
  World* world = World::Current();
  if (world == nullptr) return;
  for (const Object* object : world->HierarchyOrder()) {
    if (!object->ActiveInHierarchy()) continue;
    for (MeshRenderer* renderer : object->GetComponents<MeshRenderer>()) {
      if (!renderer->IsActiveAndEnabled()) continue;
      Item item;
      item.renderer = renderer;
      item.mesh = &MeshFor(*renderer);
      item.model = WorldMatrix(object->GetTransform());
      item.color = Rgb(renderer->DrawnColor());
      glm::vec3 lo(1e30f), hi(-1e30f);
      // Bits 0, 1 and 2 of the counter pick the side on x, y and z: corner 5 (binary 101) is (0.5,
      // -0.5, 0.5).
      for (int corner = 0; corner < 8; ++corner) {
        glm::vec3 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                        (corner & 4) ? 0.5f : -0.5f);
        glm::vec3 p = glm::vec3(item.model * glm::vec4(local, 1.0f));
        item.corners[corner] = p;
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
      }
      boundsMin = glm::min(boundsMin, lo);
      boundsMax = glm::max(boundsMax, hi);
      item.size = glm::length(hi - lo);
      // The first enabled marker wins, and all renderers of the object share it.
      for (OutlineMarker* marker : object->GetComponents<OutlineMarker>()) {
        if (marker->IsActiveAndEnabled()) {
          item.marker = marker;
          break;
        }
      }
      items.push_back(item);
    }
  }
}

// Draws the outlines in two stencil steps with the flat program. Items with an erasing marker take
// part in the first step only, so they cut the lines of others without getting one. Render must
// have cleared the stencil to 0; the marks are left in it, while the depth test and depth writes
// are switched back on.
void GlRenderer::Impl::DrawOutlines(const std::vector<Item>& items, const glm::mat4& viewProjection,
                                    const OutlineEffect& effect, glm::ivec2 size) {
  bool any = false;
  for (const Item& item : items) any = any || item.marker != nullptr;
  if (!any) return;
  glUseProgram(flat);
  glUniformMatrix4fv(flatViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform2f(flatOffset, 0.0f, 0.0f);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  // 1. Mark every outlined or erasing silhouette whole, occluded parts included, so a line is
  //    only ever drawn outside the shapes.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // With the depth test off every covered fragment passes, so the third operation applies and
  // writes the reference value 1.
  glStencilFunc(GL_ALWAYS, 1, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  for (const Item& item : items) {
    if (item.marker == nullptr) continue;
    glUniformMatrix4fv(flatModel, 1, GL_FALSE, glm::value_ptr(item.model));
    glBindVertexArray(item.mesh->vao);
    glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
  }
  // 2. The line: each silhouette shifted by the thickness in eight directions, drawn where
  //    the stencil is still clear; a drawn pixel is marked so nothing draws it twice.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // A fragment that passes turns its 0 into 1, so the other shifts and later items fail there.
  // Where two lines overlap, the item earlier in the list gives the colour.
  glStencilFunc(GL_EQUAL, 0, 0xFF);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  // The setting counts pixels of a 1080-line picture, with one real pixel as the least: 4 becomes
  // 8 at 2160 lines, while 1 at 720 lines would be 0.67 and is raised to 1.
  const float thickness =
      std::max(1.0f, effect._lineThickness * static_cast<float>(size.y) / 1080.0f);
  for (const Item& item : items) {
    if (item.marker == nullptr || item.marker->_eraseRenderer) continue;
    const Color line = effect.LineColor(item.marker->_colorIndex);
    glUniform4f(flatColor, line.r, line.g, line.b, 1.0f);
    glUniformMatrix4fv(flatModel, 1, GL_FALSE, glm::value_ptr(item.model));
    glBindVertexArray(item.mesh->vao);
    for (int k = 0; k < 8; ++k) {
      // Steps of 45 degrees: k = 1 with a thickness of 4 shifts by about 2.83 pixels on both axes.
      const float angle = static_cast<float>(k) * kPi / 4.0f;
      // Clip units: 2 / size per pixel.
      glUniform2f(flatOffset, std::cos(angle) * thickness * 2.0f / static_cast<float>(size.x),
                  std::sin(angle) * thickness * 2.0f / static_cast<float>(size.y));
      glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
    }
  }
  // The offset stays in the program after the loop and would shift whatever is drawn with it next.
  glUniform2f(flatOffset, 0.0f, 0.0f);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

// Streams points through the shared line buffer and draws them in one colour, as pairs for
// GL_LINES or triples for GL_TRIANGLES. The points are already in the space that viewProjection
// takes, hence the identity model matrix.
void GlRenderer::Impl::DrawLines(const std::vector<glm::vec3>& points, GLenum mode,
                                 const glm::mat4& viewProjection, glm::vec4 colour) {
  if (points.empty()) return;
  glUseProgram(flat);
  const glm::mat4 identity(1.0f);
  glUniformMatrix4fv(flatModel, 1, GL_FALSE, glm::value_ptr(identity));
  glUniformMatrix4fv(flatViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform2f(flatOffset, 0.0f, 0.0f);
  glUniform4f(flatColor, colour.r, colour.g, colour.b, colour.a);
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
  // Giving the buffer new storage on each call lets the driver keep the old data for draws still
  // in progress instead of waiting for them.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(glm::vec3)),
               points.data(), GL_STREAM_DRAW);
  glDrawArrays(mode, 0, static_cast<GLsizei>(points.size()));
}

// Sorts the edges of the active box colliders into three lists, draws each list in its colour,
// then draws the frame-time bar in pixel space. Colliders come from the World and not from the
// items, so boxes without a renderer show up too. The depth test is off for all drawing here and
// is switched back on at the end.
void GlRenderer::Impl::DrawOverlay(const glm::mat4& viewProjection, glm::ivec2 size) {
  World* world = World::Current();
  // Cells, goal and trigger volumes, solids: one colour each.
  constexpr int kCellLayer = 14;
  std::vector<glm::vec3> lines[3];
  if (world != nullptr) {
    for (const Object* object : world->HierarchyOrder()) {
      if (!object->ActiveInHierarchy()) continue;
      for (BoxCollider* collider : object->GetComponents<BoxCollider>()) {
        if (!collider->IsActiveAndEnabled()) continue;
        const OrientedBox box = collider->WorldBox();
        glm::vec3 corners[8];
        for (int c = 0; c < 8; ++c) {
          // The signs are 1 and not 0.5 as in Collect, because they multiply half extents.
          glm::vec3 sign((c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f);
          corners[c] = box.center + box.orientation * (sign * box.halfExtents);
        }
        // The layer is tested first, so a trigger on the cell layer is drawn as a cell.
        const int kind = object->GetLayer() == kCellLayer ? 0 : collider->_isTrigger ? 1 : 2;
        for (int c = 0; c < 8; ++c) {
          // Two corners share an edge when their numbers differ in one bit. Starting only from the
          // corner with that bit clear gives each edge once: 8 x 3 / 2 = 12 edges, 24 points per
          // box.
          for (int bit = 1; bit < 8; bit <<= 1) {
            if ((c & bit) == 0) {
              lines[kind].push_back(corners[c]);
              lines[kind].push_back(corners[c | bit]);
            }
          }
        }
      }
    }
  }
  glDisable(GL_DEPTH_TEST);
  const glm::vec4 colours[3] = {glm::vec4(50, 115, 240, 255) / 255.0f,
                                glm::vec4(30, 190, 80, 255) / 255.0f,
                                glm::vec4(240, 130, 30, 255) / 255.0f};
  for (int kind = 0; kind < 3; ++kind) {
    DrawLines(lines[kind], GL_LINES, viewProjection, colours[kind]);
  }
  // The frame time as a bar at the top left: the full width of the frame stands for 50 ms, the
  // ticks mark 1/60 s and 1/30 s.
  const glm::mat4 pixels =
      glm::ortho(0.0f, static_cast<float>(size.x), 0.0f, static_cast<float>(size.y));
  const float unit = std::max(1.0f, static_cast<float>(size.y) / 1080.0f);
  const float top = static_cast<float>(size.y) - 8.0f * unit;
  const float height = 10.0f * unit;
  // The bar is half the picture wide: at 1920 pixels it has 960 for its 50 ms, so 25 ms fills 480.
  const float full = static_cast<float>(size.x) * 0.5f;
  // Builds two triangles from x0 to x1. Without a depth test later quads cover earlier ones, so
  // the black background, the fill and the ticks have to be drawn in this order.
  auto bar = [&](float x0, float x1, glm::vec4 colour) {
    std::vector<glm::vec3> quad = {{x0, top - height, 0}, {x1, top - height, 0}, {x1, top, 0},
                                   {x0, top - height, 0}, {x1, top, 0},          {x0, top, 0}};
    DrawLines(quad, GL_TRIANGLES, pixels, colour);
  };
  const float x0 = 8.0f * unit;
  bar(x0, x0 + full, {0.0f, 0.0f, 0.0f, 1.0f});
  // Frames beyond 50 ms fill the bar without running past its end.
  const float ms = std::min(frameMs, 50.0f);
  // Half a millisecond of slack puts the limit at about 17.17 ms, so a steady 60 Hz with a little
  // jitter stays green.
  const glm::vec4 barColour = frameMs <= 1000.0f / 60.0f + 0.5f ? glm::vec4(0.2f, 0.8f, 0.3f, 1.0f)
                                                                : glm::vec4(0.9f, 0.3f, 0.2f, 1.0f);
  bar(x0, x0 + full * ms / 50.0f, barColour);
  for (float tick : {1000.0f / 60.0f, 1000.0f / 30.0f}) {
    // At 1920 pixels wide the ticks stand 320 and 640 pixels from the bar's left end.
    const float x = x0 + full * tick / 50.0f;
    bar(x - unit, x + unit, {1.0f, 1.0f, 1.0f, 1.0f});
  }
  glEnable(GL_DEPTH_TEST);
}

GlRenderer::GlRenderer() : _impl(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
  Impl& d = *_impl;
  // When Init never ran or refused the context's version, no GL object exists and there may be no
  // context, so no GL call may be made. Otherwise the context has to be current here.
  if (!d.made) return;
  // Deleting the name 0 does nothing, so a half-finished Init is released as well.
  for (GpuMesh& mesh : d.meshes) Release(mesh);
  glDeleteProgram(d.lit);
  glDeleteProgram(d.depth);
  glDeleteProgram(d.flat);
  glDeleteFramebuffers(1, &d.shadowFramebuffer);
  glDeleteTextures(1, &d.shadowMap);
  glDeleteVertexArrays(1, &d.lineVao);
  glDeleteBuffers(1, &d.lineVbo);
}

// Builds the programs, meshes, line buffer and shadow map, and sets ready last. A failing step
// returns false with the reason in error and leaves what was already made to the destructor. Once
// it has succeeded, calling it again does nothing.
bool GlRenderer::Init(std::string& error) {
  Impl& d = *_impl;
  if (d.ready) return true;
  const bool desktop = epoxy_is_desktop_gl();
  // Versions are major x 10 + minor: desktop 3.2 is 32 and refused, ES 3.0 is 30 and accepted.
  if (epoxy_gl_version() < (desktop ? 33 : 30)) {
    error = fmt::format("renderer: needs OpenGL 3.3 or OpenGL ES 3.0, the context has {}{}.{}",
                        desktop ? "" : "ES ", epoxy_gl_version() / 10, epoxy_gl_version() % 10);
    return false;
  }
  // Set before the first GL object is made, so the destructor also frees what a failing step below
  // leaves.
  d.made = true;
  d.lit = LinkProgram(kLitVertex, kLitFragment, "lit", error);
  if (d.lit == 0) return false;
  d.depth = LinkProgram(kDepthVertex, kDepthFragment, "shadow", error);
  if (d.depth == 0) return false;
  d.flat = LinkProgram(kFlatVertex, kFlatFragment, "flat", error);
  if (d.flat == 0) return false;

  auto at = [](GLuint program, const char* name) { return glGetUniformLocation(program, name); };
  d.litU = {at(d.lit, "uModel"),          at(d.lit, "uNormalMatrix"),
            at(d.lit, "uViewProjection"), at(d.lit, "uLightViewProjection"),
            at(d.lit, "uNormalOffset"),   at(d.lit, "uColor"),
            at(d.lit, "uLightColor"),     at(d.lit, "uToLight"),
            at(d.lit, "uAmbientSky"),     at(d.lit, "uAmbientGround"),
            at(d.lit, "uShadowStrength"), at(d.lit, "uShadowTexel"),
            at(d.lit, "uShadowRect"),     at(d.lit, "uShadowMap")};
  d.depthModel = at(d.depth, "uModel");
  d.depthViewProjection = at(d.depth, "uViewProjection");
  d.flatModel = at(d.flat, "uModel");
  d.flatViewProjection = at(d.flat, "uViewProjection");
  d.flatOffset = at(d.flat, "uOffset");
  d.flatColor = at(d.flat, "uColor");

  // Each name must agree with the one MeshFor tests for the same MeshKind, or a renderer draws the
  // wrong shape.
  d.meshes[static_cast<int>(MeshKind::Cube)] = Upload(BuiltinMesh("cube"));
  d.meshes[static_cast<int>(MeshKind::Plane)] = Upload(BuiltinMesh("plane"));
  d.meshes[static_cast<int>(MeshKind::Cylinder)] = Upload(BuiltinMesh("cylinder"));
  d.meshes[static_cast<int>(MeshKind::RoundedBlock)] = Upload(BuiltinMesh("rounded-block"));

  glGenVertexArrays(1, &d.lineVao);
  glBindVertexArray(d.lineVao);
  glGenBuffers(1, &d.lineVbo);
  glBindBuffer(GL_ARRAY_BUFFER, d.lineVbo);
  glEnableVertexAttribArray(0);
  // Records lineVbo in lineVao, so DrawLines only has to refill the buffer.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
  glBindVertexArray(0);

  // The caller's framebuffer may be an offscreen one and not 0. It is bound again before the
  // status is judged, so success and failure both leave it in place.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenTextures(1, &d.shadowMap);
  glBindTexture(GL_TEXTURE_2D, d.shadowMap);
  // The null pointer only reserves storage. Its depths are undefined until Render clears the part
  // it uses.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // With comparison switched on below, linear filtering can blend the results of neighbouring
  // comparisons instead of their depths, which gives the soft step the lit shader's taps build on.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A sampler2DShadow lookup is undefined without this mode. With GL_LEQUAL it gives 1, lit, where
  // the point is no farther from the light than the stored depth.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &d.shadowFramebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFramebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, d.shadowMap, 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment. On desktop 3.3 a draw or read buffer still naming one would
  // make the framebuffer incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = fmt::format("renderer: the shadow map framebuffer is incomplete (0x{:x})",
                        static_cast<unsigned>(status));
    return false;
  }
  d.ready = true;
  return true;
}

// Draws one frame into the bound framebuffer. The time and size are recorded even when the
// renderer is not ready, and without a main camera the frame is plain grey.
void GlRenderer::Render(glm::ivec2 size) {
  Impl& d = *_impl;
  const auto now = std::chrono::steady_clock::now();
  // The first call has no earlier frame to measure from, so frameMs stays 0 instead of taking the
  // clock's whole age.
  if (d.lastFrame != std::chrono::steady_clock::time_point{}) {
    d.frameMs = std::chrono::duration<float, std::milli>(now - d.lastFrame).count();
  }
  d.lastFrame = now;
  d.lastSize = size;
  if (!d.ready) return;
  // The shadow step binds its own framebuffer and needs this one to return to.
  GLint target = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);

  Camera* camera = Camera::Main();
  glViewport(0, 0, size.x, size.y);
  // glClear obeys the write masks, so one left off by earlier drawing would let old contents
  // through.
  glStencilMask(0xFF);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (camera == nullptr) {
    glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return;
  }

  std::vector<Item> items;
  glm::vec3 lo, hi;
  d.Collect(items, lo, hi);
  // Small things first: the big base and ground then fail the depth test where covered.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.size < b.size; });

  const Light* light = Light::First();
  glm::vec3 toLight(0.3f, 0.8f, 0.5f);
  glm::vec3 lightColour(0.0f);
  bool shadows = false;
  glm::mat4 lightViewProjection(1.0f);
  glm::vec4 shadowRect(0.0f);  // where the map's lookups are needed, in u, v
  if (light != nullptr) {
    // Unit length is needed by the shader, which takes the dot product with the normal as a
    // cosine, and by the eye's distance below.
    const glm::vec3 direction = glm::normalize(light->Direction());
    toLight = -direction;
    lightColour = Rgb(light->_color) * light->_intensity;
    // Asking for items here also ensures that lo and hi hold real bounds wherever they are used
    // below.
    shadows = light->_shadows && !items.empty();
    // The renderers the map needs: those that cast and can shadow something else.
    std::vector<char> casts(items.size(), 0);
    bool anyCaster = false;
    if (shadows) {
      for (std::size_t i = 0; i < items.size(); ++i) {
        // The flag comes first, so the comparison with the other items runs only for renderers
        // that cast at all.
        casts[i] = items[i].renderer->_castShadows && ShadowsAnother(items, i, direction);
        anyCaster = anyCaster || casts[i];
      }
      // With no caster the map is left alone, and a strength of 0 then keeps the shader from
      // reading it.
      shadows = anyCaster;
    }
    if (shadows) {
      // Fitted to the whole scene, not to the view, so the shadows stay put while the camera
      // orbits.
      const glm::vec3 centre = (lo + hi) * 0.5f;
      // Half the box's diagonal. The floor of 0.5 keeps the eye away from the centre even for a
      // box without size, as the view needs a direction to look in.
      const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.5f);
      // The view cannot be built when up is parallel to the light, so a light within about 8
      // degrees of vertical uses z as up.
      const glm::vec3 up = std::abs(direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
      // The eye stands two radii back towards the light, so the whole box lies in front of it.
      const glm::mat4 view = glm::lookAtLH(centre - direction * radius * 2.0f, centre, up);
      // The box's corners seen from the light give the narrowest light-aligned bounds around it,
      // so fewer texels are wasted on empty space.
      glm::vec3 viewLo(1e30f), viewHi(-1e30f);
      for (int c = 0; c < 8; ++c) {
        glm::vec3 p((c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z);
        glm::vec3 v = glm::vec3(view * glm::vec4(p, 1.0f));
        viewLo = glm::min(viewLo, v);
        viewHi = glm::max(viewHi, v);
      }
      // In the left-handed view z grows away from the light, so viewLo.z is the near end. The
      // extra half unit at both ends keeps a flat scene facing the light from having no depth
      // range at all.
      const glm::mat4 projection =
          glm::orthoLH_NO(viewLo.x, viewHi.x, viewLo.y, viewHi.y, viewLo.z - 0.5f, viewHi.z + 0.5f);
      lightViewProjection = projection * view;

      // The casters' rectangle in the map, in texels. Only it is cleared and drawn; the lit
      // shader skips the lookups outside it less the reach of its taps (the 2 x 2 comparison
      // at up to 0.75 texel off), so no lookup ever reads a texel left from an earlier frame.
      glm::vec2 texLo(1e30f), texHi(-1e30f);
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (!casts[i]) continue;
        for (const glm::vec3& p : items[i].corners) {
          const glm::vec4 clip = lightViewProjection * glm::vec4(p, 1.0f);
          // Clip coordinates from -1 to 1 become texels from 0 to 1024: a clip x of 0.5 gives
          // (0.25 + 0.5) x 1024 = 768.
          const glm::vec2 uv = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * float(kShadowMapSize);
          texLo = glm::min(texLo, uv);
          texHi = glm::max(texHi, uv);
        }
      }
      // The margin must exceed the reach, or points at the casters' edges would lose their lookup.
      // Casters over texels 300 to 500 clear 296 to 504 and are looked up from 298 to 502.
      constexpr float kMargin = 4.0f;  // texels around the casters, cleared
      constexpr float kReach = 2.0f;   // a tap's farthest texel from the looked-up point
      const glm::ivec2 scissorLo = glm::clamp(glm::ivec2(glm::floor(texLo - kMargin)),
                                              glm::ivec2(0), glm::ivec2(kShadowMapSize));
      const glm::ivec2 scissorHi = glm::clamp(glm::ivec2(glm::ceil(texHi + kMargin)), glm::ivec2(0),
                                              glm::ivec2(kShadowMapSize));
      shadowRect = glm::vec4(glm::vec2(scissorLo) + kReach, glm::vec2(scissorHi) - kReach) /
                   float(kShadowMapSize);

      glBindFramebuffer(GL_FRAMEBUFFER, d.shadowFramebuffer);
      glViewport(0, 0, kShadowMapSize, kShadowMapSize);
      // glClear obeys the scissor as draws do, so texels outside the rectangle keep their old
      // depths.
      glEnable(GL_SCISSOR_TEST);
      glScissor(scissorLo.x, scissorLo.y, scissorHi.x - scissorLo.x, scissorHi.y - scissorLo.y);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LESS);
      glClear(GL_DEPTH_BUFFER_BIT);
      glEnable(GL_POLYGON_OFFSET_FILL);
      // Stores depths slightly farther from the light, more so on faces steep to it, so that lit
      // surfaces do not shadow themselves.
      glPolygonOffset(2.0f, 4.0f);
      glUseProgram(d.depth);
      glUniformMatrix4fv(d.depthViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (!casts[i]) continue;
        glUniformMatrix4fv(d.depthModel, 1, GL_FALSE, glm::value_ptr(items[i].model));
        glBindVertexArray(items[i].mesh->vao);
        glDrawElements(GL_TRIANGLES, items[i].mesh->count, GL_UNSIGNED_INT, nullptr);
      }
      glDisable(GL_POLYGON_OFFSET_FILL);
      // Left on, it would cut the main picture's clear and draws down to the casters' rectangle.
      glDisable(GL_SCISSOR_TEST);
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
      glViewport(0, 0, size.x, size.y);
      // One texel of the map in world units, for the lookup's offset along the normal.
      const float texel = std::max(viewHi.x - viewLo.x, viewHi.y - viewLo.y) / kShadowMapSize;
      // glUniform sets the program in use, so the lit one has to be bound first. A light box 20
      // units wide makes a texel about 0.0195 units and the offset about 0.029.
      glUseProgram(d.lit);
      glUniform1f(d.litU.normalOffset, texel * 1.5f);
    }
  }

  const Color background = camera->_backgroundColor;
  glClearColor(background.r, background.g, background.b, 1.0f);
  // DrawOutlines draws its line where the stencil is 0, so the frame starts from that value.
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);

  const glm::mat4 viewProjection = camera->ProjectionMatrix() * camera->ViewMatrix();
  glUseProgram(d.lit);
  glUniformMatrix4fv(d.litU.viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniformMatrix4fv(d.litU.lightViewProjection, 1, GL_FALSE, glm::value_ptr(lightViewProjection));
  glUniform3fv(d.litU.lightColor, 1, glm::value_ptr(lightColour));
  glUniform3fv(d.litU.toLight, 1, glm::value_ptr(toLight));
  // A soft sky from above and a warm bounce from below, in linear light.
  glUniform3f(d.litU.ambientSky, 0.42f, 0.44f, 0.5f);
  glUniform3f(d.litU.ambientGround, 0.3f, 0.27f, 0.24f);
  glUniform1f(d.litU.shadowStrength, shadows ? 0.85f : 0.0f);
  glUniform2f(d.litU.shadowTexel, 1.0f / kShadowMapSize, 1.0f / kShadowMapSize);
  glUniform4fv(d.litU.shadowRect, 1, glm::value_ptr(shadowRect));
  // A sampler takes the number of a texture unit, not a texture's name; 0 goes with GL_TEXTURE0
  // below.
  glUniform1i(d.litU.shadowMap, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, d.shadowMap);
  for (const Item& item : items) {
    // The inverse transpose keeps normals perpendicular under uneven scale: a scale of (2, 1, 1)
    // must halve a normal's x, not double it.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    glUniformMatrix4fv(d.litU.model, 1, GL_FALSE, glm::value_ptr(item.model));
    glUniformMatrix3fv(d.litU.normalMatrix, 1, GL_FALSE, glm::value_ptr(normalMatrix));
    // A channel of 0.5 becomes 0.25, and the shader's square root turns it back, so a surface
    // receiving light of exactly 1 shows its own colour.
    const glm::vec3 linear = item.color * item.color;  // to linear light, gamma 2
    glUniform3fv(d.litU.color, 1, glm::value_ptr(linear));
    glBindVertexArray(item.mesh->vao);
    glDrawElements(GL_TRIANGLES, item.mesh->count, GL_UNSIGNED_INT, nullptr);
  }
  // The outlines and the overlay are drawn with culling off.
  glDisable(GL_CULL_FACE);

  if (const OutlineEffect* effect = camera->GetComponent<OutlineEffect>();
      effect != nullptr && effect->IsActiveAndEnabled()) {
    d.DrawOutlines(items, viewProjection, *effect, size);
  }
  // Last, so that neither the items nor the outlines can cover it.
  if (d.overlay) d.DrawOverlay(viewProjection, size);
  glBindVertexArray(0);
}

// Reads the last frame from the bound framebuffer and writes it as an RGBA file. In a window this
// has to happen before the buffers are swapped, since the back buffer's contents are undefined
// afterwards. It fails with a message when no ready frame of positive size exists or the file
// cannot be written.
bool GlRenderer::WritePng(const std::string& path, std::string& error) {
  const glm::ivec2 size = _impl->lastSize;
  if (!_impl->ready || size.x <= 0 || size.y <= 0) {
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
    // For a picture 3 rows high, output rows 0, 1 and 2 take GL rows 2, 1 and 0.
    std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(stride * (size.y - 1 - y)), stride,
                flipped.begin() + static_cast<std::ptrdiff_t>(stride * y));
  }
  // Alpha is every fourth byte, from index 3. It is made opaque so that whatever the framebuffer
  // holds there cannot make the picture see-through.
  for (std::size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  if (!stbi_write_png(path.c_str(), size.x, size.y, 4, flipped.data(), static_cast<int>(stride))) {
    error = fmt::format("cannot write {}", path);
    return false;
  }
  return true;
}

// Render reads the flag, so a change shows from the next frame on.
void GlRenderer::SetDebugOverlay(bool on) { _impl->overlay = on; }
bool GlRenderer::DebugOverlay() const { return _impl->overlay; }

}  // namespace tovel
