#pragma once
// A screenshot read back for tests: a decoded PNG's pixels, rows top-down as in the file.

#include <string>
#include <vector>

#include <stb/stb_image.h>

namespace tovel::testing {

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
  int Sum() const { return r + g + b; }
};

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  Rgb At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  // The mean of a small square around (x, y), y from the top.
  Rgb Mean(int x, int y, int radius = 2) const {
    Rgb sum;
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
      for (int dx = -radius; dx <= radius; ++dx) {
        const Rgb c = At(x + dx, y + dy);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
        ++n;
      }
    }
    return {sum.r / n, sum.g / n, sum.b / n};
  }
};

inline bool ReadPng(const std::string& path, Picture& picture) {
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 4);
  if (data == nullptr) return false;
  picture.rgba.assign(data, data + static_cast<std::size_t>(picture.width) * picture.height * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace tovel::testing
