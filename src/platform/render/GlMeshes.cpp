/*
 * Turns the built-in meshes into GPU objects. Upload walks the mesh table and has UploadMesh fill
 * one vertex array and its buffers per row; the destructor frees them. A vao of 0 marks a slot as
 * not yet filled for both.
 */
#include "platform/render/GlMeshes.h"

#include <cstdint>
#include <vector>

namespace tovel {

namespace {

GpuMesh UploadMesh(const MeshData& data) {
  GpuMesh mesh;
  glGenVertexArrays(1, &mesh.vao);
  glBindVertexArray(mesh.vao);
  glGenBuffers(1, &mesh.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
               data.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &mesh.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  // An attribute pointer captures the array buffer bound at that moment, so these two must be set
  // before the smooth normals' buffer is bound.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(sizeof(glm::vec3)));
  const std::vector<glm::vec3> smooth = SmoothNormals(data);
  glGenBuffers(1, &mesh.smooth);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.smooth);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(smooth.size() * sizeof(glm::vec3)),
               smooth.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3), nullptr);
  // Unbound so that a later index buffer binding cannot replace this mesh's.
  glBindVertexArray(0);
  mesh.count = static_cast<GLsizei>(data.indices.size());
  return mesh;
}

}  // namespace

GlMeshes::~GlMeshes() {
  for (GpuMesh& mesh : _meshes) {
    if (mesh.vao == 0) continue;  // never uploaded: there may be no context to call
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.smooth);
    glDeleteBuffers(1, &mesh.ibo);
  }
}

void GlMeshes::Upload() {
  for (const BuiltinMeshEntry& entry : BuiltinMeshTable()) {
    GpuMesh& mesh = _meshes[static_cast<std::size_t>(entry.id)];
    // A second Upload keeps the meshes already there.
    if (mesh.vao == 0) mesh = UploadMesh(entry.build());
  }
}

}  // namespace tovel
