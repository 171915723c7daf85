#include "platform/core/ContentError.h"

#include <fmt/format.h>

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
  return fmt::format("content error: {}: {}: {}{}{}: {}",
                     file.empty() ? "(made at run time)" : file, object.Path(), type,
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
