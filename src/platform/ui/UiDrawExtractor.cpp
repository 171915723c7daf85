/*
 * Turns the laid-out UI of the current world into textured quads grouped in batches. Extract
 * collects and sorts the canvases, then DrawChildren walks down each one, passing a map to screen
 * pixels from parent to child and handing images and texts to DrawImage and DrawText. Both first
 * ask Slot for a texture slot, which opens a batch when needed, and then append through Quad,
 * which counts its indices into the last batch. That order matters, as Quad relies on a batch
 * being open. `_clip` and `_scale` hold the state of the canvas and viewport being drawn.
 */
#include "platform/ui/UiDrawExtractor.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollStrip.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace tovel {

namespace {

// Colour (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0, 0.5).
glm::vec4 Premultiplied(Color c) { return {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

// The rectangle's corners relative to its object's transform, which sits at the pivot.
Vec2 RectOrigin(const CanvasRect& rect) { return rect.min - rect.pivot; }

}  // namespace

void UiDrawExtractor::Extract(DrawList& list) {
  list.uiTextures.clear();
  list.uiVertices.clear();
  list.uiIndices.clear();
  list.uiBatches.clear();
  // Counted up before anything is drawn, so the first Extract is 1 and a cached `frame` of 0 can
  // only mean a new entry.
  ++_frame;
  _laidOut = 0;
  World* world = World::Current();
  if (world == nullptr) {
    _texts.clear();
    return;
  }
  _canvases.clear();
  for (const Object* object : world->HierarchyOrder()) {
    if (!object->ActiveInHierarchy()) continue;
    Canvas* canvas = object->GetComponent<Canvas>();
    if (canvas != nullptr && canvas->IsActiveAndEnabled()) _canvases.push_back(canvas);
  }
  // Later canvases draw over earlier ones. The sort has to be stable, since the hierarchy order
  // gathered above is what settles equal sort orders.
  std::stable_sort(_canvases.begin(), _canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->SortOrder() < b->SortOrder();
  });
  for (const Canvas* canvas : _canvases) {
    // Canvas space is the canvas's own frame: its transform is the origin, whatever it holds.
    Affine toScreen;
    toScreen.x = {canvas->ScaleFactor(), 0};
    toScreen.y = {0, canvas->ScaleFactor()};
    // ClipTo works from laid-out rectangles in canvas units, not through the map, so it needs the
    // factor by itself.
    _scale = canvas->ScaleFactor();
    _clip.reset();
    DrawChildren(canvas->GetTransform(), toScreen, list);
  }
  // Forget the layouts of texts that were not drawn this time (destroyed, hidden, moved away).
  for (auto it = _texts.begin(); it != _texts.end();) {
    it = it->second.frame == _frame ? std::next(it) : _texts.erase(it);
  }
}

// Draws the children of `parent` depth first, composing each child's position, rotation and scale
// onto `toScreen`. With a map that scales by 2 from origin (0, 0), a child at (10, 5) gets its
// origin at pixel (20, 10).
void UiDrawExtractor::DrawChildren(const Transform& parent, const Affine& toScreen,
                                   DrawList& list) {
  for (std::size_t i = 0; i < parent.ChildCount(); ++i) {
    const Transform& child = parent.GetChild(i);
    const Object& object = child.GetObject();
    // ActiveSelf is enough here: the canvas was active in hierarchy, and the walk never goes below
    // an inactive object. A nested canvas is drawn from Extract's own list, so descending into it
    // would draw it twice.
    if (!object.ActiveSelf() || object.GetComponent<Canvas>() != nullptr) continue;
    const Vec3 position = child.LocalPosition();
    const Vec3 scale = child.LocalScale();
    // The axes are turned in 3D and their z is then dropped, so a turn about x or y shows as a
    // narrower drawing.
    const Vec3 axisX = child.LocalRotation() * Vec3(scale.x, 0, 0);
    const Vec3 axisY = child.LocalRotation() * Vec3(0, scale.y, 0);
    Affine local;
    local.origin = toScreen.Apply({position.x, position.y});
    local.x = toScreen.x * axisX.x + toScreen.y * axisX.y;
    local.y = toScreen.x * axisY.x + toScreen.y * axisY.y;
    const UiRect* rect = object.GetComponent<UiRect>();
    // Without a laid-out rectangle the object draws nothing itself, but its transform still
    // applies to the children walked below.
    if (rect != nullptr && rect->IsLaidOut()) {
      const Image* image = object.GetComponent<Image>();
      if (image != nullptr && image->IsActiveAndEnabled()) {
        DrawImage(*image, rect->Laid(), local, list);
      }
      const Text* text = object.GetComponent<Text>();
      if (text != nullptr && text->IsActiveAndEnabled()) DrawText(*text, rect->Laid(), local, list);
    }
    // A scroll strip's content shows through its viewport only.
    const ScrollStrip* strip = object.GetComponent<ScrollStrip>();
    const UiRect* viewport =
        strip != nullptr && strip->IsActiveAndEnabled() ? strip->Viewport() : nullptr;
    if (viewport != nullptr && viewport->IsLaidOut()) {
      // The strip's own image and text are already drawn, so only its children are clipped. The
      // outer clip is put back afterwards, or the strip's later siblings would be cut to its
      // viewport too.
      const std::optional<glm::ivec4> outer = _clip;
      _clip = ClipTo(viewport->Laid(), outer);
      DrawChildren(child, local, list);
      _clip = outer;
    } else {
      DrawChildren(child, local, list);
    }
  }
}

// Returns x, y, width and height. At scale 1.5, a span from 10 to 25 units is 15 to 37.5 pixels,
// which gives x 15 and width 23.
glm::ivec4 UiDrawExtractor::ClipTo(const CanvasRect& rect,
                                   const std::optional<glm::ivec4>& outer) const {
  // Whole pixels, rounded outwards, so content that touches the edge is not cut short.
  glm::ivec2 min(glm::floor(rect.min * _scale));
  glm::ivec2 max(glm::ceil(rect.Max() * _scale));
  if (outer) {
    min = glm::max(min, glm::ivec2(outer->x, outer->y));
    max = glm::min(max, glm::ivec2(outer->x + outer->z, outer->y + outer->w));
  }
  // A viewport wholly outside `outer` would come out with a negative size. With a span of 120 to
  // 150 inside 0 to 100, min is 120 and max 100; raising max to 120 makes the width 0.
  max = glm::max(max, min);
  return {min.x, min.y, max.x - min.x, max.y - min.y};
}

void UiDrawExtractor::DrawImage(const Image& image, const CanvasRect& rect, const Affine& toScreen,
                                DrawList& list) {
  const glm::vec4 colour = Premultiplied(image.DrawColor());
  if (colour.a <= 0.0f) return;
  const SpriteAtlas* atlas = image.Atlas();
  const Sprite* sprite = atlas != nullptr ? image.GetSprite() : nullptr;  // looked up once
  const Vec2 origin = RectOrigin(rect);
  const Vec2 size = rect.size;
  // Takes corners measured from the rectangle's bottom-left. Empty cells are dropped, so a sliced
  // sprite without a left border, for example, costs no quads for that column.
  auto add = [&](Vec2 min, Vec2 max, glm::vec2 uvMin, glm::vec2 uvMax, float slot) {
    if (max.x <= min.x || max.y <= min.y) return;
    const Vec2 corners[4] = {
        toScreen.Apply(origin + min), toScreen.Apply(origin + Vec2(max.x, min.y)),
        toScreen.Apply(origin + max), toScreen.Apply(origin + Vec2(min.x, max.y))};
    Quad(corners, uvMin, uvMax, colour, slot, 1.0f, list);
  };
  if (sprite == nullptr || !atlas->Page().pixels) {
    add({0, 0}, size, {0, 0}, {0, 0}, Slot(-1, list));
    return;
  }
  const float slot = Slot(TextureIndex(atlas->Page(), list), list);
  if (image.Type() == ImageType::Sliced && sprite->Sliced()) {
    const glm::vec4 b = sprite->border;  // left, bottom, right, top, in pixels = canvas units
    // One factor serves both axes, so corners keep their proportions. Left and right borders of 20
    // each in a width of 30 give 30 / 40 = 0.75: each is drawn 15 wide and the middle column
    // vanishes.
    float shrink = 1.0f;
    if (b.x + b.z > size.x) shrink = std::min(shrink, size.x / (b.x + b.z));
    if (b.y + b.w > size.y) shrink = std::min(shrink, size.y / (b.y + b.w));
    const glm::vec2 page = glm::max(glm::vec2(atlas->Page().size), glm::vec2(1.0f));
    const float xs[4] = {0, b.x * shrink, size.x - b.z * shrink, size.x};
    const float ys[4] = {0, b.y * shrink, size.y - b.w * shrink, size.y};
    // The texture cuts use the full border, not the shrunk one, so a narrowed cell still shows its
    // whole border.
    const float us[4] = {sprite->uvMin.x, sprite->uvMin.x + b.x / page.x,
                         sprite->uvMax.x - b.z / page.x, sprite->uvMax.x};
    // v runs down the page, so the bottom row of cells has the largest v.
    const float vs[4] = {sprite->uvMax.y, sprite->uvMax.y - b.y / page.y,
                         sprite->uvMin.y + b.w / page.y, sprite->uvMin.y};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        add({xs[col], ys[row]}, {xs[col + 1], ys[row + 1]}, {us[col], vs[row + 1]},
            {us[col + 1], vs[row]}, slot);
      }
    }
    return;
  }
  Vec2 min{0, 0}, max = size;
  const Vec2 spriteSize = sprite->Size();
  if (image.PreserveAspect() && spriteSize.x > 0 && spriteSize.y > 0) {
    // The tighter axis decides: a 50 x 50 sprite in a 200 x 100 rectangle gets min(4, 2) = 2, is
    // drawn 100 x 100 and starts at (50, 0).
    const float fit = std::min(size.x / spriteSize.x, size.y / spriteSize.y);
    const Vec2 drawn = spriteSize * fit;
    min = (size - drawn) * 0.5f;
    max = min + drawn;
  }
  add(min, max, sprite->uvMin, sprite->uvMax, slot);
}

void UiDrawExtractor::DrawText(const Text& text, const CanvasRect& rect, const Affine& toScreen,
                               DrawList& list) {
  const FontAtlas* font = text.Font();
  const glm::vec4 colour = Premultiplied(text.GetColor());
  // Returning here leaves the cached entry's `frame` old, so Extract drops the layout of a text
  // that has faded out completely, and it is laid out anew when it shows again.
  if (font == nullptr || colour.a <= 0.0f || !font->Page().pixels || font->EmSize() <= 0) return;
  const TextStyle style{text.FontSize(), text.Alignment(), text.Wrap(), text.LineSpacing()};
  CachedText& cached = _texts[text.GetId()];
  if (cached.frame == 0 || cached.version != text.Version() || cached.rectSize != rect.size ||
      cached.font != font || !(cached.style == style)) {
    cached.layout = LayOutText(text.GetText(), *font, style, rect.size);
    cached.version = text.Version();
    cached.rectSize = rect.size;
    cached.font = font;
    cached.style = style;
    ++_laidOut;
  }
  // Marked before the empty check, so a text without glyphs keeps its layout instead of being laid
  // out every frame.
  cached.frame = _frame;
  if (cached.layout.quads.empty()) return;
  const float slot = Slot(TextureIndex(font->Page(), list), list);
  // A page texel is fontSize / emSize canvas units; the object's map makes those pixels.
  const float pixelsPerUnit =
      std::sqrt(std::abs(toScreen.x.x * toScreen.y.y - toScreen.x.y * toScreen.y.x));
  const float sharpness = text.FontSize() / font->EmSize() * pixelsPerUnit;
  const Vec2 origin = RectOrigin(rect);
  for (const GlyphQuad& glyph : cached.layout.quads) {
    const Vec2 corners[4] = {toScreen.Apply(origin + glyph.min),
                             toScreen.Apply(origin + Vec2(glyph.max.x, glyph.min.y)),
                             toScreen.Apply(origin + glyph.max),
                             toScreen.Apply(origin + Vec2(glyph.min.x, glyph.max.y))};
    Quad(corners, glyph.uvMin, glyph.uvMax, colour, slot, sharpness, list);
  }
}

float UiDrawExtractor::Slot(int texture, DrawList& list) {
  // Checked before the flat-colour return, because a quad without a texture needs an open batch
  // with the right clip as well.
  if (list.uiBatches.empty() || list.uiBatches.back().clip != _clip) {
    UiBatch& batch = list.uiBatches.emplace_back();
    batch.firstIndex = static_cast<std::uint32_t>(list.uiIndices.size());
    batch.clip = _clip;
  }
  if (texture < 0) return -1.0f;
  // The first pass tries the open batch. Slots fill from the lowest up, so a free one proves the
  // texture is not bound further on. If all are taken, a new batch is opened and the second pass
  // takes its slot 0.
  for (int pass = 0; pass < 2; ++pass) {
    UiBatch& batch = list.uiBatches.back();
    for (int slot = 0; slot < kUiTextureSlots; ++slot) {
      auto& bound = batch.textures[static_cast<std::size_t>(slot)];
      if (bound == texture) return static_cast<float>(slot);
      if (bound < 0) {
        bound = texture;
        return static_cast<float>(slot);
      }
    }
    UiBatch& next = list.uiBatches.emplace_back();
    next.firstIndex = static_cast<std::uint32_t>(list.uiIndices.size());
    next.clip = _clip;
  }
  return -1.0f;  // not reached: a new batch has every slot free
}

// Textures are matched by key, so each page is listed once. The index holds until the next Extract
// clears the list.
int UiDrawExtractor::TextureIndex(const UiTexture& texture, DrawList& list) {
  for (std::size_t i = 0; i < list.uiTextures.size(); ++i) {
    if (list.uiTextures[i].key == texture.key) return static_cast<int>(i);
  }
  list.uiTextures.push_back(texture);
  return static_cast<int>(list.uiTextures.size() - 1);
}

void UiDrawExtractor::Quad(const Vec2 (&corners)[4], glm::vec2 uvMin, glm::vec2 uvMax,
                           glm::vec4 colour, float slot, float sharpness, DrawList& list) {
  const auto base = static_cast<std::uint32_t>(list.uiVertices.size());
  const glm::vec2 uvs[4] = {{uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}, uvMin};
  for (int i = 0; i < 4; ++i)
    list.uiVertices.push_back({corners[i], uvs[i], colour, slot, sharpness});
  // Two triangles that share the diagonal from bottom-left to top-right; with `base` 8 the indices
  // are 8, 9, 10 and 8, 10, 11.
  for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) list.uiIndices.push_back(base + i);
  list.uiBatches.back().indexCount += 6;
}

}  // namespace tovel
