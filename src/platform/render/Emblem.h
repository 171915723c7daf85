#pragma once
// The shapes a renderer may draw on its mesh's upward face besides its colour, so that pieces
// told apart by colour are told apart by shape too (in grey, or by a player who cannot tell the
// colours apart). The lit shader draws the shape in a tone of the renderer's colour that differs
// from it in luminance (darker on a light colour, lighter on a dark one), centred on the
// object's origin, a fixed size in world units (about half a cell), upright in the world
// whatever the object's turn, on every fragment whose normal points up: a block's top, a goal's
// flat mark. Names are the ones content uses (MeshRenderer::_emblem).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovel {

// The values are the shader's (uEmblem); None draws nothing.
enum class Emblem : std::int32_t {
  None = 0,
  Circle,
  Square,
  Triangle,
  Cross,
  Diamond,
  Star,
  Ring,
};

struct EmblemEntry {
  std::string_view name;
  Emblem emblem;
};

// Every shape with its name, None ("none") first, then in the order levels hand them out.
std::span<const EmblemEntry> EmblemTable();
// The shape of a name; "" and "none" are None. Empty for an unknown name.
std::optional<Emblem> FindEmblem(std::string_view name);
// The names of the drawn shapes, comma separated, for messages.
std::string EmblemNames();

}  // namespace tovel
