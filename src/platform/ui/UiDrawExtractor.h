#pragma once
// The UI's part of the draw list (DrawList.h): quads of every enabled Canvas on an active object,
// canvases in sort order (equal orders in hierarchy order), each canvas's objects in hierarchy
// order, a parent before its children. Portable, no GL. Main thread only.
//
// What is drawn: each enabled Image and Text on an object active in hierarchy whose UiRect has
// been laid out, unless its colour's alpha is 0; an image before a text on one object. A canvas
// below another is drawn as a canvas of its own, not inside its parent's.
//
// - Positions follow the objects' transforms below the canvas (the layout puts them at the
//   rectangles' pivots), so code that moves, scales or turns a UI object moves its drawing too;
//   canvas units become pixels by the canvas's scale factor.
// - Images: a simple image stretches its sprite over the rectangle, or fits it inside, centred,
//   with preserve-aspect; a sliced image with a sliced sprite is nine quads, the borders at their
//   pixel size in canvas units, all shrunk by one factor when the rectangle is smaller than they
//   are; an image without a sprite (or naming one its atlas lacks) is a flat colour.
// - Texts: the glyph quads of TextLayout.h. Layouts are kept between frames and made again only
//   when the text's version, its rectangle's size, its font or its style changed.
// - Colours are premultiplied by their alpha. Consecutive quads share a batch while their
//   textures fit its kUiTextureSlots slots.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/render/DrawList.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UiRect.h"

namespace tovel {

class Canvas;
class Image;
class Text;
class Transform;

class UiDrawExtractor {
 public:
  // Refills the UI part of `list` (uiTextures, uiVertices, uiIndices, uiBatches) from the
  // current world, keeping its storage; the rest of the list is left alone.
  void Extract(DrawList& list);

  // How many texts the last Extract laid out anew (the others came from the cache).
  int LastLaidOut() const { return _laidOut; }

 private:
  // A 2D affine map: from a point relative to an object's transform to screen pixels.
  struct Affine {
    Vec2 x{1, 0}, y{0, 1}, origin{0, 0};
    Vec2 Apply(Vec2 p) const { return origin + x * p.x + y * p.y; }
  };
  struct CachedText {
    std::uint64_t version = 0;
    Vec2 rectSize{0, 0};
    const FontAtlas* font = nullptr;
    TextStyle style;
    std::uint64_t frame = 0;  // the last Extract that drew it
    TextLayout layout;
  };

  void DrawChildren(const Transform& parent, const Affine& toScreen, DrawList& list);
  void DrawImage(const Image& image, const CanvasRect& rect, const Affine& toScreen,
                 DrawList& list);
  void DrawText(const Text& text, const CanvasRect& rect, const Affine& toScreen, DrawList& list);
  // `rect` (canvas units) in whole screen pixels, inside `outer` when there is one.
  glm::ivec4 ClipTo(const CanvasRect& rect, const std::optional<glm::ivec4>& outer) const;
  // The slot of `texture` in the open batch (-1 for a flat colour, texture index -1), opening a
  // new batch when its slots are full.
  float Slot(int texture, DrawList& list);
  static int TextureIndex(const UiTexture& texture, DrawList& list);
  // Corners in pixels: bottom-left, bottom-right, top-right, top-left; uv as the pages' (v down).
  static void Quad(const Vec2 (&corners)[4], glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 colour,
                   float slot, float sharpness, DrawList& list);

  std::vector<Canvas*> _canvases;
  float _scale = 1.0f;              // the canvas being drawn: pixels per canvas unit
  std::optional<glm::ivec4> _clip;  // what the objects being drawn are clipped to
  std::unordered_map<Id, CachedText> _texts;
  std::uint64_t _frame = 0;
  int _laidOut = 0;
};

}  // namespace tovel
