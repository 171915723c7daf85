// tovel-fontbake: bakes a TrueType font into a one-channel signed-distance-field atlas (a PNG) and
// the glyph metrics beside it (JSON), in the format platform/ui/FontAtlas.h reads. The build runs
// it for the UI's fonts; tools/README.md says how to add a character and what was measured.
//
// Each glyph's outline is rasterised unhinted at `oversample` times the em size, an exact
// Euclidean distance transform of that mask gives the signed distance, and each atlas texel takes
// the distance at its centre. Plain and robust: the rasteriser resolves overlapping contours, so
// the field never sees them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <ft2build.h>
#include <CLI/CLI.hpp>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include <stb/stb_image_write.h>
#include <nlohmann/json.hpp>

namespace {

struct Options {
  std::string font;
  std::string out;  // the JSON file; the PNG goes beside it with the same stem
  // 144, not 64: a single distance field blunts acute corners (W, M, the notch of B) by about
  // 1.6 texels, 4 to 5 pixels of a 160-pixel title at 64; at 144 every glyph's edges stay within
  // 2 pixels of FreeType's own rendering from 24 to 160 pixels (tools/README.md has the figures).
  int emSize = 144;
  int distanceRange = 8;
  int oversample = 8;
  // FreeType's own outline distance-field renderer instead, kept to compare against: ten times
  // faster, but where contours overlap (the cedilla of Ç) its field is wrong by several pixels.
  bool freetypeField = false;
};

struct BakedGlyph {
  char32_t code = 0;
  double advance = 0.0;
  int width = 0, height = 0;        // texels, padding included
  int left = 0, bottom = 0;         // the rectangle's bottom-left corner from the pen, texels
  std::vector<std::uint8_t> field;  // top row first
  int x = 0, y = 0;                 // place on the page
};

// Printable ASCII, Latin-1 and the typographic marks the game's texts use.
std::vector<char32_t> Characters() {
  std::vector<char32_t> codes;
  for (char32_t c = 0x20; c <= 0x7e; ++c) codes.push_back(c);
  for (char32_t c = 0xa0; c <= 0xff; ++c) codes.push_back(c);
  for (char32_t c : {0x2018, 0x2019, 0x201c, 0x201d, 0x2013, 0x2014, 0x2026, 0x20ac})
    codes.push_back(c);
  return codes;
}

// Stands for "no such pixel": large, yet finite so that the envelope's arithmetic stays exact.
constexpr double kFar = 1e20;

// One pass of the exact 1D squared distance transform (the lower envelope of parabolas).
void Transform1D(const std::vector<double>& f, std::vector<double>& d, std::vector<int>& v,
                 std::vector<double>& z) {
  const int n = int(f.size());
  int k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<double>::infinity();
  z[1] = std::numeric_limits<double>::infinity();
  auto crossing = [&](int q, int p) {
    return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * q - 2.0 * p);
  };
  for (int q = 1; q < n; ++q) {
    double s = crossing(q, v[k]);
    while (s <= z[k]) {
      --k;
      s = crossing(q, v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<double>::infinity();
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const double dq = q - v[k];
    d[q] = dq * dq + f[v[k]];
  }
}

// Squared distance from each pixel to the nearest pixel where `target` holds.
std::vector<double> SquaredDistance(const std::vector<bool>& target, int width, int height) {
  std::vector<double> grid(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) grid[i] = target[i] ? 0.0 : kFar;
  const int n = std::max(width, height);
  std::vector<double> f, d, z(n + 1);
  std::vector<int> v(n);
  for (int x = 0; x < width; ++x) {
    f.resize(height);
    d.resize(height);
    for (int y = 0; y < height; ++y) f[y] = grid[std::size_t(y) * width + x];
    Transform1D(f, d, v, z);
    for (int y = 0; y < height; ++y) grid[std::size_t(y) * width + x] = d[y];
  }
  for (int y = 0; y < height; ++y) {
    f.assign(grid.begin() + std::ptrdiff_t(y) * width,
             grid.begin() + std::ptrdiff_t(y + 1) * width);
    d.resize(width);
    Transform1D(f, d, v, z);
    std::copy(d.begin(), d.end(), grid.begin() + std::ptrdiff_t(y) * width);
  }
  return grid;
}

bool BakeWithFreeType(FT_Face face, char32_t code, BakedGlyph& out, std::string& error) {
  if (FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_SDF) != 0) {
    error = fmt::format("FreeType cannot render U+{:04X} as a distance field", std::uint32_t(code));
    return false;
  }
  const FT_GlyphSlot slot = face->glyph;
  out.code = code;
  out.advance = double(slot->linearHoriAdvance) / 65536.0;
  out.width = int(slot->bitmap.width);
  out.height = int(slot->bitmap.rows);
  out.left = slot->bitmap_left;
  out.bottom = slot->bitmap_top - out.height;
  out.field.resize(std::size_t(out.width) * out.height);
  for (int row = 0; row < out.height; ++row)
    std::copy_n(slot->bitmap.buffer + std::ptrdiff_t(row) * slot->bitmap.pitch, out.width,
                out.field.begin() + std::ptrdiff_t(row) * out.width);
  return true;
}

bool BakeGlyph(FT_Library library, FT_Face face, const Options& options, char32_t code,
               BakedGlyph& out, std::string& error) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) {
    error = fmt::format("the font has no glyph for U+{:04X}", std::uint32_t(code));
    return false;
  }
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
    error = fmt::format("cannot load the outline of U+{:04X}", std::uint32_t(code));
    return false;
  }
  const int scale = options.oversample;
  out.code = code;
  out.advance = double(face->glyph->linearHoriAdvance) / 65536.0 / scale;
  FT_Outline& outline = face->glyph->outline;
  if (outline.n_points == 0) return true;  // a space: an advance and no rectangle

  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  const int pad = options.distanceRange;
  const double unit = 64.0 * scale;  // 26.6 units a texel
  const int x0 = int(std::floor(box.xMin / unit)) - pad;
  const int y0 = int(std::floor(box.yMin / unit)) - pad;
  const int x1 = int(std::ceil(box.xMax / unit)) + pad;
  const int y1 = int(std::ceil(box.yMax / unit)) + pad;
  out.width = x1 - x0;
  out.height = y1 - y0;
  out.left = x0;
  out.bottom = y0;

  const int w = out.width * scale, h = out.height * scale;
  std::vector<std::uint8_t> coverage(std::size_t(w) * h, 0);
  FT_Bitmap bitmap{};
  bitmap.rows = unsigned(h);
  bitmap.width = unsigned(w);
  bitmap.pitch = w;
  bitmap.buffer = coverage.data();
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  bitmap.num_grays = 256;
  // The bitmap's bottom-left corner is the outline's origin.
  FT_Outline_Translate(&outline, -FT_Pos(x0) * scale * 64, -FT_Pos(y0) * scale * 64);
  if (FT_Outline_Get_Bitmap(library, &outline, &bitmap) != 0) {
    error = fmt::format("cannot rasterise U+{:04X}", std::uint32_t(code));
    return false;
  }

  std::vector<bool> inside(coverage.size()), outside(coverage.size());
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    inside[i] = coverage[i] >= 128;
    outside[i] = !inside[i];
  }
  const std::vector<double> toInside = SquaredDistance(inside, w, h);
  const std::vector<double> toOutside = SquaredDistance(outside, w, h);
  auto signedAt = [&](int x, int y) {  // hi-res pixels, positive inside
    const std::size_t i = std::size_t(y) * w + x;
    return inside[i] ? std::sqrt(toOutside[i]) - 0.5 : 0.5 - std::sqrt(toInside[i]);
  };

  out.field.resize(std::size_t(out.width) * out.height);
  const int mid = scale / 2;  // the texel's centre lies between hi-res pixels mid - 1 and mid
  for (int ty = 0; ty < out.height; ++ty) {
    for (int tx = 0; tx < out.width; ++tx) {
      const int hx = tx * scale + mid, hy = ty * scale + mid;
      const double d = (signedAt(hx - 1, hy - 1) + signedAt(hx, hy - 1) + signedAt(hx - 1, hy) +
                        signedAt(hx, hy)) /
                       (4.0 * scale);
      const double byte = std::round(128.0 + d * 128.0 / options.distanceRange);
      out.field[std::size_t(ty) * out.width + tx] = std::uint8_t(std::clamp(byte, 0.0, 255.0));
    }
  }
  return true;
}

// Shelf packing, tallest first, one empty texel between glyphs (their padding already fades to
// "far outside", so bilinear filtering at a rectangle's edge reads nothing of a neighbour).
// Returns the height used, or -1 when the glyphs do not fit `width` x `maxHeight`.
int Pack(std::vector<BakedGlyph>& glyphs, int width, int maxHeight) {
  std::vector<BakedGlyph*> order;
  for (BakedGlyph& g : glyphs)
    if (g.width > 0) order.push_back(&g);
  std::stable_sort(order.begin(), order.end(),
                   [](const BakedGlyph* a, const BakedGlyph* b) { return a->height > b->height; });
  const int gap = 1;
  int x = gap, y = gap, shelf = 0;
  for (BakedGlyph* g : order) {
    if (x + g->width + gap > width) {
      x = gap;
      y += shelf + gap;
      shelf = 0;
    }
    if (y + g->height + gap > maxHeight || g->width + 2 * gap > width) return -1;
    g->x = x;
    g->y = y;
    x += g->width + gap;
    shelf = std::max(shelf, g->height);
  }
  return y + shelf + gap;
}

double Tidy(double value) { return std::round(value * 1000.0) / 1000.0; }

int Run(const Options& options, std::string& error) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "cannot start FreeType";
    return 1;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, options.font.c_str(), 0, &face) != 0) {
    error = fmt::format("{}: cannot open the font", options.font);
    FT_Done_FreeType(library);
    return 1;
  }
  auto done = [&](int code) {
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return code;
  };
  const int pixels = options.freetypeField ? options.emSize : options.emSize * options.oversample;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) {
    error = fmt::format("{}: cannot size the font", options.font);
    return done(1);
  }
  if (options.freetypeField) {
    FT_Int spread = options.distanceRange;
    if (FT_Property_Set(library, "sdf", "spread", &spread) != 0) {
      error = fmt::format("FreeType's distance-field renderer takes no spread of {}", spread);
      return done(1);
    }
  }

  const std::vector<char32_t> codes = Characters();
  std::vector<BakedGlyph> glyphs(codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const bool baked = options.freetypeField
                           ? BakeWithFreeType(face, codes[i], glyphs[i], error)
                           : BakeGlyph(library, face, options, codes[i], glyphs[i], error);
    if (!baked) {
      error = fmt::format("{}: {}", options.font, error);
      return done(1);
    }
  }
  // The narrowest square page that holds them, cut down to the power-of-two height they use.
  int pageWidth = 256, used = -1;
  while ((used = Pack(glyphs, pageWidth, pageWidth)) < 0) {
    pageWidth *= 2;
    if (pageWidth > 4096) {
      error = fmt::format("{}: the glyphs do not fit a 4096 x 4096 page", options.font);
      return done(1);
    }
  }
  int pageHeight = 1;
  while (pageHeight < used) pageHeight *= 2;

  std::vector<std::uint8_t> page(std::size_t(pageWidth) * pageHeight, 0);
  for (const BakedGlyph& g : glyphs)
    for (int row = 0; row < g.height; ++row)
      std::copy_n(g.field.begin() + std::ptrdiff_t(row) * g.width, g.width,
                  page.begin() + std::ptrdiff_t(g.y + row) * pageWidth + g.x);

  const double perUnit = double(options.emSize) / face->units_per_EM;
  nlohmann::json kerning = nlohmann::json::array();
  if (FT_HAS_KERNING(face)) {
    for (char32_t left : codes) {
      for (char32_t right : codes) {
        FT_Vector k{};
        FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_UNSCALED, &k);
        if (k.x != 0)
          kerning.push_back({std::uint32_t(left), std::uint32_t(right), Tidy(k.x * perUnit)});
      }
    }
  }

  const std::filesystem::path jsonPath(options.out);
  const std::filesystem::path pngPath =
      jsonPath.parent_path() / (jsonPath.stem().string() + ".png");
  nlohmann::json document;
  document["page"] = pngPath.filename().string();
  document["size"] = {pageWidth, pageHeight};
  document["emSize"] = options.emSize;
  document["distanceRange"] = options.distanceRange;
  document["ascender"] = Tidy(face->ascender * perUnit);
  document["descender"] = Tidy(face->descender * perUnit);
  document["lineHeight"] = Tidy(face->height * perUnit);
  nlohmann::json& glyphTable = document["glyphs"];
  glyphTable = nlohmann::json::object();
  for (const BakedGlyph& g : glyphs) {
    glyphTable[std::to_string(std::uint32_t(g.code))] = {{"advance", Tidy(g.advance)},
                                                         {"rect", {g.x, g.y, g.width, g.height}},
                                                         {"offset", {g.left, g.bottom}}};
  }
  document["kerning"] = std::move(kerning);
  done(0);

  std::error_code ec;
  if (jsonPath.has_parent_path()) std::filesystem::create_directories(jsonPath.parent_path(), ec);
  if (stbi_write_png(pngPath.string().c_str(), pageWidth, pageHeight, 1, page.data(), pageWidth) ==
      0) {
    error = fmt::format("{}: cannot write the page", pngPath.string());
    return 1;
  }
  std::ofstream json(jsonPath, std::ios::binary | std::ios::trunc);
  json << document.dump(1) << "\n";
  if (!json) {
    error = fmt::format("{}: cannot write", jsonPath.string());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Bake a font into a signed-distance-field atlas for the UI"};
  Options options;
  app.add_option("font", options.font, "TrueType font file")->required();
  app.add_option("out", options.out, "Output JSON file (the PNG goes beside it)")->required();
  app.add_option("--em", options.emSize, "Pixels an em is baked at")->capture_default_str();
  app.add_option("--range", options.distanceRange, "Texels of distance each side of the edge")
      ->capture_default_str();
  app.add_option("--oversample", options.oversample, "Rasterising resolution over the em size")
      ->capture_default_str();
  app.add_flag("--freetype-field", options.freetypeField,
               "Use FreeType's own distance-field renderer (for comparison)");
  CLI11_PARSE(app, argc, argv);
  if (options.emSize < 8 || options.distanceRange < 1 || options.oversample < 2 ||
      options.oversample % 2 != 0) {
    std::fprintf(stderr, "tovel-fontbake: --em >= 8, --range >= 1, --oversample even and >= 2\n");
    return 2;
  }
  std::string error;
  const int status = Run(options, error);
  if (status != 0) std::fprintf(stderr, "tovel-fontbake: %s\n", error.c_str());
  return status;
}
