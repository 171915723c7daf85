/*
 * Ties emblem names to emblem values in a single table, which both the name lookup and the text
 * for messages walk in row order.
 */
#include "platform/render/Emblem.h"

namespace tovel {

namespace {

constexpr EmblemEntry kTable[] = {
    {"none", Emblem::None},         {"circle", Emblem::Circle}, {"square", Emblem::Square},
    {"triangle", Emblem::Triangle}, {"cross", Emblem::Cross},   {"diamond", Emblem::Diamond},
    {"star", Emblem::Star},         {"ring", Emblem::Ring},
};

}  // namespace

std::span<const EmblemEntry> EmblemTable() { return kTable; }

std::optional<Emblem> FindEmblem(std::string_view name) {
  // Content that names no emblem is not an error, unlike an unknown name.
  if (name.empty()) return Emblem::None;
  for (const EmblemEntry& entry : kTable) {
    if (entry.name == name) return entry.emblem;
  }
  return std::nullopt;
}

std::string EmblemNames() {
  std::string names;
  for (const EmblemEntry& entry : kTable) {
    if (!names.empty()) names += ", ";
    names += entry.name;
  }
  return names;
}

}  // namespace tovel
