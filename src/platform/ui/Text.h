#pragma once
// A text on a UI rectangle, in a baked font (FontAtlas.h): the string ("\n" breaks lines), the
// font size in canvas units (the em), colour with alpha, one of nine alignments inside the
// rectangle, wrapping at the rectangle's width (on spaces; a word wider than the line is broken
// where it overflows), and the line spacing (a factor of the font's line height). A disabled
// text is not drawn.
//
// A text whose scene names no font takes FontAtlas::kDefaultPath, loaded through the runtime's
// Assets at Start; a font that does not load is one content error naming the field, and the
// text has no font (nothing is drawn). Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/FontAtlas.h"

namespace tovel {

enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Component {
 public:
  const std::string& GetText() const { return _text; }  // UTF-8
  void SetText(std::string text) {
    if (text != _text) {
      _text = std::move(text);
      ++_version;
    }
  }
  // The font (FontAtlas::kDefaultPath when the scene names none).
  const FontAtlas* Font() const { return _font.Get(); }
  // Sets the font from code (tests and tools make small ones).
  void SetFont(std::shared_ptr<const FontAtlas> font);
  float FontSize() const { return _fontSize; }
  void SetFontSize(float size) {
    _fontSize = size;
    ++_version;
  }
  Color GetColor() const { return _color; }
  void SetColor(Color color) { _color = color; }
  void SetAlpha(float alpha) { _color.a = alpha; }
  TextAlignment Alignment() const { return _alignment; }
  bool Wrap() const { return _wrap; }
  float LineSpacing() const { return _lineSpacing; }

  // Advances when the string, the size or the font changes through the setters, so a cached layout
  // of the glyphs can tell it is stale (a cache also compares the rectangle's size).
  std::uint64_t Version() const { return _version; }

  void Start() override;

 private:
  friend void RegisterUiTypes(class Registry& registry);
  friend struct UiTestAccess;  // tests and benchmarks build images and texts in code

  std::string _text;
  AssetRef<FontAtlas> _font;
  float _fontSize = 48.0f;
  Color _color;
  TextAlignment _alignment = TextAlignment::UpperLeft;
  bool _wrap = true;
  float _lineSpacing = 1.0f;
  std::uint64_t _version = 1;
};

}  // namespace tovel
