#pragma once
// How the debug overlay colours collider boxes: an ordered list of classes, each taking boxes by
// their object's layer and by whether they are triggers; the first class that takes a box gives
// its colour, and a box no class takes is not drawn. The engine knows no layer numbers: its
// default tells triggers from solids only. The game hands in its own list (cells first, say).

#include <cstdint>
#include <span>

#include <glm/vec4.hpp>

namespace tovel {

enum class TriggerFilter : std::uint8_t { Any, TriggersOnly, SolidsOnly };

struct DebugBoxClass {
  std::uint32_t layerMask = ~0u;  // bit n takes the layer n
  TriggerFilter triggers = TriggerFilter::Any;
  glm::vec4 colour{1.0f};  // RGBA in [0, 1]
};

// An opaque colour from 8-bit channels, as the overlay's colours are chosen.
glm::vec4 DebugColour(int r, int g, int b);

// Triggers green, everything else orange.
std::span<const DebugBoxClass> DefaultDebugBoxClasses();

// The index of the first class that takes a box of an object on `layer` (0 to 31); -1 when none.
int MatchDebugBoxClass(std::span<const DebugBoxClass> classes, int layer, bool isTrigger);

}  // namespace tovel
