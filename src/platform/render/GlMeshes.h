#pragma once
// The built-in meshes (BuiltinMeshes.h) uploaded once: a vertex array with a position (location
// 0), a normal (location 1) and a smooth normal (location 2, SmoothNormals: what the outline
// grows the mesh along) per vertex, and an index buffer of triangles. Main thread only,
// with the context current (also when destroyed).

#include "platform/render/BuiltinMeshes.h"
#include "platform/render/Gl.h"

namespace tovel {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, smooth = 0, ibo = 0;
  GLsizei count = 0;  // indices

  // Its triangles with whatever program and uniforms are set; binds its vertex array.
  void Draw() const {
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
  }
};

class GlMeshes {
 public:
  GlMeshes() = default;
  ~GlMeshes();
  GlMeshes(const GlMeshes&) = delete;
  GlMeshes& operator=(const GlMeshes&) = delete;

  // Builds and uploads every row of BuiltinMeshTable.
  void Upload();

  const GpuMesh& operator[](BuiltinMeshId id) const {
    return _meshes[static_cast<std::size_t>(id)];
  }

 private:
  GpuMesh _meshes[kBuiltinMeshCount];
};

}  // namespace tovel
