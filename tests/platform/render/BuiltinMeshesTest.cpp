// The built-in meshes: one table of names and builders that every user goes through; each mesh
// inside the unit cell, and every triangle wound so that back-face culling keeps its outside (a
// wrong winding draws a mesh inside out).

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <gmock/gmock.h>
#include <glm/geometric.hpp>

#include "platform/render/BuiltinMeshes.h"
#include "platform/render/MeshRenderer.h"

namespace tovel::testing {
namespace {

TEST(BuiltinMeshes, EveryTriangleFacesOutAlongItsNormalsAndStaysInTheCell) {
  struct Case {
    const char* name;
    float minExtent;  // the mesh reaches at least this far from the centre on x and z
  };
  const Case cases[] = {
      {"cube", 0.5f}, {"plane", 0.45f}, {"cylinder", 0.49f}, {"rounded-block", 0.45f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshData mesh = BuiltinMesh(c.name);
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : mesh.vertices) {
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    EXPECT_GE(lo.x, -0.5f);
    EXPECT_GE(lo.y, -0.5f);
    EXPECT_LE(hi.y, 0.5f);
    EXPECT_LE(hi.x, 0.5f);
    EXPECT_GE(lo.z, -0.5f);
    EXPECT_LE(hi.z, 0.5f);
    EXPECT_GE(hi.x, c.minExtent);
    EXPECT_GE(hi.z, c.minExtent);
    int wrong = 0;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
      ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
      const MeshVertex& a = mesh.vertices[mesh.indices[i]];
      const MeshVertex& b = mesh.vertices[mesh.indices[i + 1]];
      const MeshVertex& d = mesh.vertices[mesh.indices[i + 2]];
      const glm::vec3 inward = glm::cross(b.position - a.position, d.position - a.position);
      if (glm::length(inward) < 1e-9f) continue;  // degenerate: never drawn
      const glm::vec3 normal = a.normal + b.normal + d.normal;
      if (glm::dot(inward, normal) >= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(BuiltinMeshes, TheTableNamesEachMeshOnceInIdOrder) {
  const auto table = BuiltinMeshTable();
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const BuiltinMeshEntry& entry = table[i];
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(static_cast<std::size_t>(entry.id), i);
    EXPECT_EQ(&BuiltinMeshOf(entry.id), &entry);
    EXPECT_EQ(FindBuiltinMesh(entry.name), entry.id);
    EXPECT_TRUE(MeshRenderer::IsBuiltinMesh(entry.name));
    EXPECT_EQ(BuiltinMesh(entry.name).indices, entry.build().indices);
    EXPECT_TRUE(names.insert(entry.name).second) << "named twice";
  }
  // Each row builds its own shape, not another row's.
  auto shape = [](const BuiltinMeshEntry& entry) {
    const MeshData mesh = entry.build();
    return std::pair(mesh.vertices.size(), mesh.indices.size());
  };
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      EXPECT_NE(shape(table[i]), shape(table[j])) << table[i].name << " and " << table[j].name;
    }
  }
}

TEST(BuiltinMeshes, AnotherNameHasNoMesh) {
  for (const char* name : {"", "Cube", "sphere", "cube ", "meshes/arch.obj", "meshes/cube"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(BuiltinMesh(name).indices.empty());
    EXPECT_FALSE(FindBuiltinMesh(name).has_value());
    EXPECT_FALSE(MeshRenderer::IsBuiltinMesh(name));
  }
}

}  // namespace
}  // namespace tovel::testing
