/*
 * Writes PNG files through stb, which returns 0 on failure; rows are width * 4 bytes, with no
 * padding between them.
 */
#include "platform/render/RenderBackend.h"

#include <fmt/format.h>
#include <stb/stb_image_write.h>

namespace tovel {

bool WritePngFile(const std::string& path, glm::ivec2 size, const unsigned char* rgba,
                  std::string& error) {
  if (!stbi_write_png(path.c_str(), size.x, size.y, 4, rgba, size.x * 4)) {
    error = fmt::format("cannot write {}", path);
    return false;
  }
  return true;
}

}  // namespace tovel
