#include "platform/render/BuiltinMeshes.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace tovel {

namespace {

constexpr float kPi = 3.14159265358979f;
using Vertex = MeshVertex;

// The six faces of a box, each with two edge directions chosen so that a face's triangles,
// listed along +u then +v, wind counter-clockwise on screen when seen from outside (the frame
// is left-handed); back faces are culled.
struct Face {
  glm::vec3 normal, u, v;
};
constexpr Face kFaces[6] = {
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
    {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
};

MeshData MakeCube() {
  MeshData mesh;
  for (const Face& face : kFaces) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const glm::vec3 centre = face.normal * 0.5f;
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) {
        glm::vec3 p = centre + face.u * (i - 0.5f) + face.v * (j - 0.5f);
        mesh.vertices.push_back({p, face.normal});
      }
    }
    mesh.Quad(base, base + 1, base + 3, base + 2);
  }
  return mesh;
}

// A floor tile: a thin margin lets a grid of them read as tiles on the base below.
MeshData MakePlane() {
  constexpr float kHalf = 0.47f;
  constexpr float kLift = 0.004f;  // above a cube's top face in the cell below, without z-fighting
  MeshData mesh;
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      mesh.vertices.push_back(
          {{(i * 2 - 1) * kHalf, kLift - 0.5f, (j * 2 - 1) * kHalf}, {0, 1, 0}});
    }
  }
  mesh.Quad(0, 1, 3, 2);
  return mesh;
}

MeshData MakeCylinder() {
  constexpr int kSides = 40;
  MeshData mesh;
  for (int i = 0; i <= kSides; ++i) {
    const float angle = 2.0f * kPi * static_cast<float>(i) / kSides;
    const glm::vec3 n(std::cos(angle), 0.0f, std::sin(angle));
    mesh.vertices.push_back({n * 0.5f + glm::vec3(0, -0.5f, 0), n});
    mesh.vertices.push_back({n * 0.5f + glm::vec3(0, 0.5f, 0), n});
  }
  for (int i = 0; i < kSides; ++i) {
    const auto a = static_cast<std::uint32_t>(2 * i);
    mesh.Quad(a, a + 2, a + 3, a + 1);
  }
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap == 0 ? -0.5f : 0.5f;
    const glm::vec3 n(0, y * 2.0f, 0);
    const auto centre = static_cast<std::uint32_t>(mesh.vertices.size());
    mesh.vertices.push_back({{0, y, 0}, n});
    for (int i = 0; i <= kSides; ++i) {
      const float angle = 2.0f * kPi * static_cast<float>(i) / kSides;
      mesh.vertices.push_back({{0.5f * std::cos(angle), y, 0.5f * std::sin(angle)}, n});
    }
    for (int i = 0; i < kSides; ++i) {
      const auto a = centre + 1 + static_cast<std::uint32_t>(i);
      if (cap == 0) {
        mesh.indices.insert(mesh.indices.end(), {centre, a + 1, a});
      } else {
        mesh.indices.insert(mesh.indices.end(), {centre, a, a + 1});
      }
    }
  }
  return mesh;
}

// A box of half size `half` whose edges and corners are rounded with radius `radius`: a grid
// on each face, one quad over its flat middle and `kBend` rows towards each edge, pushed out
// around the inner box. Each face bends halfway round an edge and meets its neighbour there, so
// an edge turns in 2 x kBend segments. Four segments a quarter turn keep the rim smooth at the
// sizes a block is seen at (eight looked the same and cost three times the triangles: a level
// draws every block in two passes, the held one twice more for its outline).
MeshData MakeRoundedBlock(float half, float radius) {
  constexpr int kBend = 2;  // segments on each face's half of a rounded edge
  std::vector<float> steps;
  for (int i = 0; i <= kBend; ++i) {
    const float t = static_cast<float>(i) / kBend;
    steps.push_back(-half + radius * (1.0f - std::cos(t * kPi * 0.5f)));
  }
  for (int i = kBend; i >= 0; --i) {
    const float t = static_cast<float>(i) / kBend;
    steps.push_back(half - radius * (1.0f - std::cos(t * kPi * 0.5f)));
  }
  const int n = static_cast<int>(steps.size());
  const float inner = half - radius;
  MeshData mesh;
  for (const Face& face : kFaces) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const glm::vec3 onBox = face.normal * half + face.u * steps[i] + face.v * steps[j];
        const glm::vec3 core = glm::clamp(onBox, glm::vec3(-inner), glm::vec3(inner));
        const glm::vec3 normal = glm::normalize(onBox - core);
        mesh.vertices.push_back({core + normal * radius, normal});
      }
    }
    for (int j = 0; j + 1 < n; ++j) {
      for (int i = 0; i + 1 < n; ++i) {
        const auto a = base + static_cast<std::uint32_t>(j * n + i);
        const auto stride = static_cast<std::uint32_t>(n);
        if (steps[i] == steps[i + 1] || steps[j] == steps[j + 1]) continue;
        mesh.Quad(a, a + 1, a + 1 + stride, a + stride);
      }
    }
  }
  return mesh;
}

constexpr BuiltinMeshEntry kTable[] = {
    {BuiltinMeshId::Cube, "cube", &MakeCube},
    {BuiltinMeshId::Plane, "plane", &MakePlane},
    {BuiltinMeshId::Cylinder, "cylinder", &MakeCylinder},
    {BuiltinMeshId::RoundedBlock, "rounded-block",
     [] { return MakeRoundedBlock(kRoundedBlockHalf, kRoundedBlockRadius); }},
};
static_assert(std::size(kTable) == kBuiltinMeshCount);

constexpr bool InIdOrder() {
  for (std::size_t i = 0; i < std::size(kTable); ++i) {
    if (static_cast<std::size_t>(kTable[i].id) != i) return false;
  }
  return true;
}
static_assert(InIdOrder(), "an id is the index of its row");

}  // namespace

std::span<const BuiltinMeshEntry, kBuiltinMeshCount> BuiltinMeshTable() { return kTable; }

const BuiltinMeshEntry& BuiltinMeshOf(BuiltinMeshId id) {
  return kTable[static_cast<std::size_t>(id)];
}

std::optional<BuiltinMeshId> FindBuiltinMesh(std::string_view name) {
  for (const BuiltinMeshEntry& entry : kTable) {
    if (entry.name == name) return entry.id;
  }
  return std::nullopt;
}

std::vector<glm::vec3> SmoothNormals(const MeshData& mesh) {
  // Sorted positions group the vertices that share one; meshes are small and built once.
  std::vector<std::uint32_t> order(mesh.vertices.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  auto key = [&](std::uint32_t i) {
    const glm::vec3& p = mesh.vertices[i].position;
    return std::tuple(p.x, p.y, p.z);
  };
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  std::vector<glm::vec3> smooth(mesh.vertices.size());
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    glm::vec3 sum(0.0f);
    while (last < order.size() && key(order[last]) == key(order[first])) {
      sum += mesh.vertices[order[last]].normal;
      ++last;
    }
    // Opposite normals at one point (a flat tile's two sides) have no mean: keep their own.
    const float length = glm::length(sum);
    for (std::size_t k = first; k < last; ++k) {
      smooth[order[k]] = length > 1e-6f ? sum / length : mesh.vertices[order[k]].normal;
    }
    first = last;
  }
  return smooth;
}

MeshData BuiltinMesh(std::string_view name) {
  const std::optional<BuiltinMeshId> id = FindBuiltinMesh(name);
  return id ? BuiltinMeshOf(*id).build() : MeshData{};
}

}  // namespace tovel
