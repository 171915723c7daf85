/*
 * Keeps just two values between calls: Draw overwrites them and Capture paints them, so an earlier
 * frame leaves no trace.
 */
#include "platform/render/NullRenderBackend.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

namespace tovel {

namespace {
unsigned char Byte(float channel) {
  // 0.5 * 255 = 127.5 rounds to 128; 1.2 is clamped first and gives 255.
  return static_cast<unsigned char>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

void NullRenderBackend::Draw(const DrawList& list) {
  _size = list.screenSize;
  _colour = list.camera ? list.camera->background : glm::vec3(0.5f);
}

bool NullRenderBackend::Capture(const std::string& path, std::string& error) {
  if (_size.x <= 0 || _size.y <= 0) {
    error = fmt::format("cannot write {}: nothing was drawn", path);
    return false;
  }
  const unsigned char pixel[4] = {Byte(_colour.r), Byte(_colour.g), Byte(_colour.b), 255};
  // The cast comes first so that the product is computed in size_t, not int.
  std::vector<unsigned char> rgba(static_cast<std::size_t>(_size.x) * _size.y * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = pixel[i % 4];
  return WritePngFile(path, _size, rgba.data(), error);
}

}  // namespace tovel
