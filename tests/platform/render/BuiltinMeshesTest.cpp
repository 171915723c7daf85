// The built-in meshes: one table of names and builders that every user goes through; each mesh
// inside the unit cell, and every triangle wound so that back-face culling keeps its outside (a
// wrong winding draws a mesh inside out).

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The rounded block is drawn for every block in two passes: its flat faces must stay single
// quads and its rims smooth, with nothing left over.
TEST(BuiltinMeshes, TheRoundedBlockIsSixFlatQuadsJoinedBySmoothRims) {
  const MeshData mesh = BuiltinMesh("rounded-block");
  int flat = 0;
  float steepestRimStep = 0.0f;  // the largest turn of the normal across one rim triangle
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    const glm::vec3 n[3] = {mesh.vertices[mesh.indices[i]].normal,
                            mesh.vertices[mesh.indices[i + 1]].normal,
                            mesh.vertices[mesh.indices[i + 2]].normal};
    const bool onAxis = glm::length(n[0] - n[1]) < 1e-6f && glm::length(n[0] - n[2]) < 1e-6f;
    if (onAxis) {
      ++flat;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      steepestRimStep = std::max(steepestRimStep, std::acos(glm::dot(n[k], n[(k + 1) % 3])));
    }
  }
  EXPECT_EQ(flat, 12) << "one quad, two triangles, a face";
  EXPECT_EQ(mesh.indices.size() / 3, 300u);
  // Four segments a quarter turn: 22.5 degrees a step along a rim, up to 45 across the diagonal
  // of the corner quad next to the flat face. Two segments (facets that show in the light) would
  // step 55 degrees there.
  EXPECT_LT(steepestRimStep, 0.9f);
}

TEST(BuiltinMeshes, SmoothNormalsAreTheMeanAtEachPositionAndKeepSmoothMeshesAsTheyAre) {
  struct Case {
    const char* name;
    bool creased;  // faces meet at creases: split vertices share a position
  };
  const Case cases[] = {
      {"cube", true}, {"plane", false}, {"cylinder", true}, {"rounded-block", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MeshData mesh = BuiltinMesh(c.name);
    const std::vector<glm::vec3> smooth = SmoothNormals(mesh);
    ASSERT_EQ(smooth.size(), mesh.vertices.size());
    int changed = 0;
    for (std::size_t i = 0; i < smooth.size(); ++i) {
      EXPECT_NEAR(glm::length(smooth[i]), 1.0f, 1e-5f);
      // Never turned away from the vertex's own side of the surface.
      EXPECT_GT(glm::dot(smooth[i], mesh.vertices[i].normal), 0.0f);
      changed += glm::length(smooth[i] - mesh.vertices[i].normal) > 1e-5f;
      for (std::size_t j = 0; j < i; ++j) {
        if (mesh.vertices[j].position == mesh.vertices[i].position) {
          EXPECT_NEAR(glm::length(smooth[i] - smooth[j]), 0.0f, 1e-6f) << "one per position";
        }
      }
    }
    EXPECT_EQ(changed > 0, c.creased);
  }
  // A cube's corner points along its diagonal.
  const MeshData cube = BuiltinMesh("cube");
  const std::vector<glm::vec3> smooth = SmoothNormals(cube);
  for (std::size_t i = 0; i < smooth.size(); ++i) {
    EXPECT_NEAR(glm::length(smooth[i] - glm::normalize(cube.vertices[i].position)), 0.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace tovel::testing
