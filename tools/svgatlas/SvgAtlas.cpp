// tovel-svgatlas: rasterises the UI's SVG sprites named in a list file and packs them on one
// atlas page: a PNG (RGBA, straight alpha) and the JSON that platform/ui/SpriteAtlas.h reads.
// The build runs it on content/ui/sprites.list.json; tools/README.md describes the list.
//
// Packing is by shelves, tallest first. Each sprite gets `padding` pixels around it filled with
// copies of its edge pixels, so bilinear filtering at a sprite's edge (and mipmaps' first levels)
// read the sprite's own colours, never a neighbour's.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cairo.h>
#include <fmt/format.h>
#include <librsvg/rsvg.h>
#include <stb/stb_image_write.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

namespace {

// The largest page and so the largest sprite, in pixels a side.
constexpr int kMaxSide = 4096;

// ReadList fills everything here but x and y, which Pack sets; Compose and Run then read both. x
// and y give the top-left corner of the sprite itself on the page, its padding left out.
struct Entry {
  std::string name;
  std::string svg;  // as the list gives it, relative to the list file
  int width = 0, height = 0;
  std::array<int, 4> border{0, 0, 0, 0};  // left, bottom, right, top
  std::vector<std::uint8_t> rgba;         // straight alpha, top row first
  int x = 0, y = 0;
};

// The entries stay in the order of the list file, since Pack sorts pointers to them rather than
// the entries. padding keeps its default when the list gives none.
struct List {
  int pageWidth = 0, pageHeight = 0;
  int padding = 2;
  std::vector<Entry> entries;
};

// Errors are one line: the list file, the sprite when there is one, and what is wrong.
struct Failure {
  std::string message;
};

// A number written with a fraction, such as 64.0, is refused even when whole, because get<int>
// would cut fractions off silently.
bool IsInt(const nlohmann::json& value) {
  return value.is_number_integer() || value.is_number_unsigned();
}

// On a wrong shape `out` is left as it was, but on a bad item it already holds the ones before it,
// so callers use it only after true.
bool ReadIntArray(const nlohmann::json& value, std::size_t count, std::vector<int>& out) {
  if (!value.is_array() || value.size() != count) return false;
  out.clear();
  for (const nlohmann::json& item : value) {
    if (!IsInt(item)) return false;
    out.push_back(item.get<int>());
  }
  return true;
}

// Reads the SVG and works out the sprite's pixel size from "size" or "scale".
bool Rasterise(const std::filesystem::path& listDir, const nlohmann::json& item, Entry& entry,
               std::string& error) {
  const std::filesystem::path file = listDir / entry.svg;
  std::error_code ec;
  // With an error code the test does not throw, so a missing file and a folder of that name both
  // end in this one message.
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = fmt::format("missing SVG {}", entry.svg);
    return false;
  }
  GError* gerror = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_file(file.string().c_str(), &gerror);
  if (!handle) {
    error = fmt::format("cannot read SVG {}: {}", entry.svg, gerror ? gerror->message : "?");
    if (gerror) g_error_free(gerror);
    return false;
  }
  // "size" wins: when both keys are present, "scale" is not even looked at. With neither, the
  // factor stays 1 and the SVG's own size is used.
  auto size = item.find("size");
  auto scale = item.find("scale");
  std::vector<int> wh;
  if (size != item.end()) {
    if (!ReadIntArray(*size, 2, wh) || wh[0] < 1 || wh[1] < 1 || wh[0] > kMaxSide ||
        wh[1] > kMaxSide) {
      error = fmt::format("bad size {}: expects [width, height] in pixels, 1 to {}", size->dump(),
                          kMaxSide);
      g_object_unref(handle);
      return false;
    }
  } else {
    double factor = 1.0;
    if (scale != item.end()) {
      if (!scale->is_number() || scale->get<double>() <= 0.0) {
        error = fmt::format("bad scale {}: expects a number above 0", scale->dump());
        g_object_unref(handle);
        return false;
      }
      factor = scale->get<double>();
    }
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
      error =
          fmt::format("bad size: {} has no width and height of its own; give \"size\"", entry.svg);
      g_object_unref(handle);
      return false;
    }
    // Checked on the doubles before rounding, so lround gets a value that fits an int and cannot
    // exceed kMaxSide.
    if (w * factor > kMaxSide || h * factor > kMaxSide) {
      error = fmt::format("bad size: {} at scale {} is larger than {} pixels", entry.svg, factor,
                          kMaxSide);
      g_object_unref(handle);
      return false;
    }
    // Rounds to whole pixels: 24.3 at scale 1.5 is 36.45 and gives 36. Anything that would round
    // to 0 becomes 1, since a sprite needs at least one pixel for Compose to copy its edges from.
    wh = {std::max(1, int(std::lround(w * factor))), std::max(1, int(std::lround(h * factor)))};
  }
  entry.width = wh[0];
  entry.height = wh[1];

  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, entry.width, entry.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    error = fmt::format("cannot make a {} x {} picture", entry.width, entry.height);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return false;
  }
  cairo_t* cr = cairo_create(surface);
  // The viewport is the whole surface, so librsvg does the scaling and the cairo context needs no
  // transform of its own.
  RsvgRectangle viewport{0.0, 0.0, double(entry.width), double(entry.height)};
  // gerror can be passed again because it is still null after a successful load. The context and
  // the handle are released straight after drawing, while the surface must live until its pixels
  // are copied out.
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &gerror);
  cairo_destroy(cr);
  g_object_unref(handle);
  if (!drawn) {
    error = fmt::format("cannot draw SVG {}: {}", entry.svg, gerror ? gerror->message : "?");
    if (gerror) g_error_free(gerror);
    cairo_surface_destroy(surface);
    return false;
  }
  // Cairo asks for a flush before its pixel memory is read directly, so that pending drawing has
  // reached it.
  cairo_surface_flush(surface);
  // Cairo keeps premultiplied native-endian 0xAARRGGBB words; the PNG gets straight RGBA.
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Cairo chooses the bytes per row, so rows are found by this stride and not by width * 4;
  // entry.rgba is packed tight.
  const int stride = cairo_image_surface_get_stride(surface);
  entry.rgba.resize(std::size_t(entry.width) * entry.height * 4);
  for (int y = 0; y < entry.height; ++y) {
    for (int x = 0; x < entry.width; ++x) {
      std::uint32_t word;
      // Copying into a word reads it in the machine's own byte order, so the shifts below pick out
      // the same channels on any machine.
      std::memcpy(&word, data + std::size_t(y) * stride + std::size_t(x) * 4, 4);
      const unsigned a = word >> 24;
      unsigned rgb[3] = {(word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff};
      std::uint8_t* out = &entry.rgba[(std::size_t(y) * entry.width + x) * 4];
      // Undoes the premultiplication, with a / 2 added to round to nearest: a stored 64 at alpha
      // 128 gives (16320 + 64) / 128 = 128. Alpha 0 would divide by zero, so such pixels become
      // transparent black, and the cap keeps a channel stored above its alpha from wrapping round
      // in a byte.
      for (int c = 0; c < 3; ++c)
        out[c] = a == 0 ? 0 : std::uint8_t(std::min(255u, (rgb[c] * 255 + a / 2) / a));
      out[3] = std::uint8_t(a);
    }
  }
  cairo_surface_destroy(surface);
  return true;
}

// Stops at the first fault, with `list` possibly half filled, so it is of use only after true.
// Each sprite is rasterised as it is read, which means its SVG must exist and draw before later
// sprites are looked at.
bool ReadList(const std::string& listPath, List& list, Failure& failure) {
  std::ifstream in(listPath, std::ios::binary);
  if (!in) {
    failure.message = fmt::format("{}: cannot read the list", listPath);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // The last argument turns exceptions off: bad JSON comes back as a discarded value and shares
  // the message below.
  nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    failure.message = fmt::format("{}: not a JSON object", listPath);
    return false;
  }
  std::vector<int> page;
  auto pageSize = document.find("pageSize");
  // The order of the tests matters: page[0] and page[1] exist only once ReadIntArray has returned
  // true.
  if (pageSize == document.end() || !ReadIntArray(*pageSize, 2, page) || page[0] < 1 ||
      page[1] < 1 || page[0] > kMaxSide || page[1] > kMaxSide) {
    failure.message =
        fmt::format("{}: pageSize: expects [width, height] of 1 to 4096 pixels", listPath);
    return false;
  }
  list.pageWidth = page[0];
  list.pageHeight = page[1];
  if (auto padding = document.find("padding"); padding != document.end()) {
    if (!IsInt(*padding) || padding->get<int>() < 0 || padding->get<int>() > 16) {
      failure.message = fmt::format("{}: padding: expects 0 to 16 pixels", listPath);
      return false;
    }
    list.padding = padding->get<int>();
  }
  auto sprites = document.find("sprites");
  if (sprites == document.end() || !sprites->is_array()) {
    failure.message = fmt::format("{}: sprites: expects an array of sprites", listPath);
    return false;
  }

  const std::filesystem::path listDir = std::filesystem::path(listPath).parent_path();
  std::set<std::string> names;
  for (std::size_t i = 0; i < sprites->size(); ++i) {
    const nlohmann::json& item = (*sprites)[i];
    Entry entry;
    // For an item that is no object, end() is only a placeholder; the is_object test below comes
    // first and stops before `name` is used.
    auto name = item.is_object() ? item.find("name") : item.end();
    if (!item.is_object() || name == item.end() || !name->is_string() ||
        name->get<std::string>().empty()) {
      failure.message = fmt::format("{}: sprites[{}]: expects an object with a name", listPath, i);
      return false;
    }
    entry.name = name->get<std::string>();
    const std::string where = fmt::format("{}: sprite \"{}\"", listPath, entry.name);
    // Names must differ because Run uses them as JSON keys, where a second one would replace the
    // first sprite's rectangle.
    if (!names.insert(entry.name).second) {
      failure.message = fmt::format("{}: a second sprite of this name", where);
      return false;
    }
    auto svg = item.find("svg");
    if (svg == item.end() || !svg->is_string() || svg->get<std::string>().empty()) {
      failure.message = fmt::format("{}: svg: expects the SVG file's path", where);
      return false;
    }
    entry.svg = svg->get<std::string>();
    std::string error;
    // Must come before the border is read, as the border is checked against the pixel size worked
    // out here. Whether the sprite fits the page is left to Pack.
    if (!Rasterise(listDir, item, entry, error)) {
      failure.message = fmt::format("{}: {}", where, error);
      return false;
    }
    if (auto border = item.find("border"); border != item.end()) {
      std::vector<int> b;
      if (!ReadIntArray(*border, 4, b) || *std::min_element(b.begin(), b.end()) < 0) {
        failure.message = fmt::format(
            "{}: border: expects [left, bottom, right, top] in pixels, 0 or more", where);
        return false;
      }
      // Opposite borders may meet but not overlap: 8 + 8 passes on a sprite 16 wide, 8 + 9 does
      // not. Borders count final pixels, so a change of "scale" or "size" does not scale them
      // along.
      if (b[0] + b[2] > entry.width || b[1] + b[3] > entry.height) {
        failure.message = fmt::format("{}: border {} is larger than the {} x {} sprite", where,
                                      border->dump(), entry.width, entry.height);
        return false;
      }
      entry.border = {b[0], b[1], b[2], b[3]};
    }
    list.entries.push_back(std::move(entry));
  }
  return true;
}

// Shelves, tallest first; false names the first sprite that did not fit.
bool Pack(List& list, std::string& leftOut) {
  // The pointers stay valid because nothing adds to list.entries while they are in use.
  std::vector<Entry*> order;
  for (Entry& e : list.entries) order.push_back(&e);
  // A stable sort keeps sprites of equal height in list order, so the same list gives the same
  // layout.
  std::stable_sort(order.begin(), order.end(),
                   [](const Entry* a, const Entry* b) { return a->height > b->height; });
  const int pad = list.padding;
  int x = 0, y = 0, shelf = 0;
  for (Entry* e : order) {
    // A cell is the sprite with its padding on both sides; neighbours do not share padding. On a
    // page 256 wide with padding 2, sprites of 100 x 40 take cells of 104 x 44: two reach x = 208,
    // the third would end at 312, so it opens a shelf at y = 44 and its own corner lands at (2,
    // 46).
    const int cellW = e->width + 2 * pad, cellH = e->height + 2 * pad;
    if (x + cellW > list.pageWidth) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    // The width is tested again because a cell wider than the whole page does not fit even on a
    // fresh shelf. Earlier shelves are not searched for room.
    if (x + cellW > list.pageWidth || y + cellH > list.pageHeight) {
      leftOut = e->name;
      return false;
    }
    e->x = x + pad;
    e->y = y + pad;
    x += cellW;
    // With the tallest first, the first cell on a shelf sets its height and later ones cannot
    // raise it.
    shelf = std::max(shelf, cellH);
  }
  return true;
}

// The page: each sprite, and its padding filled from its nearest edge pixel.
std::vector<std::uint8_t> Compose(const List& list) {
  // Pixels that no cell covers stay transparent black.
  std::vector<std::uint8_t> page(std::size_t(list.pageWidth) * list.pageHeight * 4, 0);
  const int pad = list.padding;
  for (const Entry& e : list.entries) {
    // Needs the places set by a successful Pack, which keep e.x - pad and e.y - pad at 0 or above
    // and the far side within the page. The loops run over the padding too, and clamping picks the
    // source: for a sprite 10 wide with padding 2, px goes from -2 to 11 while sx stays within 0
    // to 9. Corners of the padding repeat the corner pixel.
    for (int py = -pad; py < e.height + pad; ++py) {
      for (int px = -pad; px < e.width + pad; ++px) {
        const int sx = std::clamp(px, 0, e.width - 1), sy = std::clamp(py, 0, e.height - 1);
        const std::uint8_t* from = &e.rgba[(std::size_t(sy) * e.width + sx) * 4];
        std::uint8_t* to = &page[(std::size_t(e.y + py) * list.pageWidth + (e.x + px)) * 4];
        std::copy_n(from, 4, to);
      }
    }
  }
  return page;
}

// No output is touched until the list has been read, packed and composed, so a mistake in the list
// leaves earlier files as they were. The PNG is written before the JSON; if the JSON then fails,
// the new PNG remains.
int Run(const std::string& listPath, const std::string& outPath) {
  List list;
  Failure failure;
  if (!ReadList(listPath, list, failure)) {
    std::fprintf(stderr, "%s\n", failure.message.c_str());
    return 1;
  }
  std::string leftOut;
  if (!Pack(list, leftOut)) {
    std::fprintf(stderr, "%s: sprite \"%s\": the %d x %d page is too small for the sprites\n",
                 listPath.c_str(), leftOut.c_str(), list.pageWidth, list.pageHeight);
    return 1;
  }
  const std::vector<std::uint8_t> page = Compose(list);

  const std::filesystem::path jsonPath(outPath);
  // An output of out/ui.json puts the picture at out/ui.png. The JSON stores only the file name,
  // so the pair can be moved together.
  const std::filesystem::path pngPath =
      jsonPath.parent_path() / (jsonPath.stem().string() + ".png");
  nlohmann::json document;
  document["page"] = pngPath.filename().string();
  document["size"] = {list.pageWidth, list.pageHeight};
  nlohmann::json& sprites = document["sprites"];
  // Set explicitly so that a list with no sprites writes an empty object and not null.
  sprites = nlohmann::json::object();
  for (const Entry& e : list.entries) {
    sprites[e.name] = {{"rect", {e.x, e.y, e.width, e.height}},
                       {"border", {e.border[0], e.border[1], e.border[2], e.border[3]}}};
  }
  std::error_code ec;
  // The result in ec is not looked at here; if the folder could not be made, writing the PNG into
  // it fails and reports that.
  if (jsonPath.has_parent_path()) std::filesystem::create_directories(jsonPath.parent_path(), ec);
  if (stbi_write_png(pngPath.string().c_str(), list.pageWidth, list.pageHeight, 4, page.data(),
                     list.pageWidth * 4) == 0) {
    std::fprintf(stderr, "%s: cannot write the page\n", pngPath.string().c_str());
    return 1;
  }
  std::ofstream json(jsonPath, std::ios::binary | std::ios::trunc);
  json << document.dump(1) << "\n";
  // A stream that failed to open is already in the failed state, so this one test covers that case
  // as well.
  if (!json) {
    std::fprintf(stderr, "%s: cannot write\n", jsonPath.string().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Rasterise the UI's SVG sprites onto one atlas page"};
  std::string listPath, outPath;
  app.add_option("list", listPath, "The sprite list (JSON)")->required();
  app.add_option("out", outPath, "Output JSON file (the PNG goes beside it)")->required();
  // On bad arguments or --help this macro prints the message and returns from main, so Run starts
  // only with both paths given.
  CLI11_PARSE(app, argc, argv);
  return Run(listPath, outPath);
}
