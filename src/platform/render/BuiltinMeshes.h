#pragma once
// The renderer's built-in meshes as plain vertex and index lists, in the unit cell (x, y, z in
// [-0.5, 0.5]). Their names live in one table (BuiltinMeshTable): MeshRenderer checks names
// against it, the extraction turns names into ids, the GL backend builds and uploads every row.
// Triangles wind counter-clockwise on screen seen from outside, in the world's left-handed
// frame: by the right-hand rule their edge cross product points into the mesh, opposite the
// vertex normals.
//  - "cube": the unit cube;
//  - "plane": the cell's floor tile, a square facing +Y just above y = -0.5 (where a block
//    standing in the cell rests), a little inside the cell so that a grid of tiles shows seams;
//  - "cylinder": radius 0.5 along Y, from y = -0.5 to 0.5;
//  - "rounded-block": a cube with rounded edges, a little smaller than the cell so that
//    neighbouring blocks read as separate pieces (half size kRoundedBlockHalf, edges rounded
//    with kRoundedBlockRadius); each flat face is one quad, the rounding four segments a
//    quarter turn: 300 triangles.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

namespace tovel {

struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;  // unit length
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint32_t> indices;  // triangles

  void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    indices.insert(indices.end(), {a, b, c, a, c, d});
  }
};

inline constexpr float kRoundedBlockHalf = 0.48f;
inline constexpr float kRoundedBlockRadius = 0.1f;

// A built-in mesh, as the index of its row in BuiltinMeshTable.
enum class BuiltinMeshId : std::uint8_t { Cube, Plane, Cylinder, RoundedBlock };
inline constexpr std::size_t kBuiltinMeshCount = 4;

struct BuiltinMeshEntry {
  BuiltinMeshId id;
  std::string_view name;  // as MeshRenderer::_mesh spells it
  MeshData (*build)();
};

// Every built-in mesh, in id order.
std::span<const BuiltinMeshEntry, kBuiltinMeshCount> BuiltinMeshTable();
const BuiltinMeshEntry& BuiltinMeshOf(BuiltinMeshId id);
// The id of a built-in name (exact, case included); none for any other name.
std::optional<BuiltinMeshId> FindBuiltinMesh(std::string_view name);

// The mesh for a built-in name; empty for any other name.
MeshData BuiltinMesh(std::string_view name);

// Per vertex, the mean of the normals of every vertex at the same position, unit length: where
// a mesh's faces meet at a crease (a cube's edges) its vertices are split with one normal each,
// and the outline grows the mesh along these instead, so the grown shape stays closed.
std::vector<glm::vec3> SmoothNormals(const MeshData& mesh);

}  // namespace tovel
