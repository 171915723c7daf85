#include "platform/core/ContentError.h"

#include <fmt/format.h>

#include "platform/core/MessageText.h"
#include "platform/core/Object.h"
#include "platform/core/Registry.h"
#include "platform/core/Runtime.h"

namespace tovel {

std::string ContentErrorLine(const Component& where, std::string_view field,
                             std::string_view what) {
  const Object& object = where.GetObject();
  const Registry* registry = object.GetWorld().GetRegistry();
  std::string type = registry ? registry->NameOf(where) : Registry::TypeNameOf(where);
  // A type the registry does not know reads as its C++ name; the namespace says nothing here.
  if (const std::size_t colons = type.rfind("::"); colons != std::string::npos) {
    type.erase(0, colons + 2);
  }
  const std::string& file = object.SourceFile();
  // Object names come from scene files: each is shown escaped and cut, so the line stays one.
  const std::string path = object.Path();
  std::string shownPath;
  for (std::size_t from = 0;;) {
    const std::size_t slash = path.find('/', from);
    shownPath += ShowText(std::string_view(path).substr(from, slash - from));
    if (slash == std::string::npos) break;
    shownPath += '/';
    from = slash + 1;
  }
  return fmt::format("content error: {}: {}: {}{}{}: {}",
                     file.empty() ? "(made at run time)" : file, shownPath, type,
                     field.empty() ? "" : ".", field, what);
}

void ReportContentError(const Component& where, std::string_view field, std::string_view what) {
  const std::string line = ContentErrorLine(where, field, what);
  if (Runtime* runtime = Runtime::Current()) {
    runtime->ReportContentError(line);
  } else {
    Log::Line(line);
  }
}

}  // namespace tovel
