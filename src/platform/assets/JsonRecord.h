#pragma once
// Reading JSON documents into plain C++ records by member name. Members the reader does not
// know are ignored (documents may carry notes for other tools), missing members keep the
// record's defaults, and a member of the wrong type is an error naming where it is, e.g.
// "lines[2].text: expects a string, got 42". A failed read leaves the record untouched.
//
//   RecordReader<Line> line;
//   line.Field("text", &Line::text);
//   RecordReader<Tutorial> tutorial;
//   tutorial.Records("lines", &Tutorial::lines, line);
//
// Field types: bool, std::int32_t, float, double, std::string and std::vector of those.

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/JsonFile.h"
#include "platform/assets/TextAsset.h"

namespace tovel {

namespace record_detail {

// Each returns an empty string, or "expects ..., got ..." for a value of the wrong type.
std::string ReadValue(const nlohmann::json& value, bool& out);
std::string ReadValue(const nlohmann::json& value, std::int32_t& out);
std::string ReadValue(const nlohmann::json& value, float& out);
std::string ReadValue(const nlohmann::json& value, double& out);
std::string ReadValue(const nlohmann::json& value, std::string& out);

template <class M>
struct IsScalar : std::bool_constant<std::is_same_v<M, bool> || std::is_same_v<M, std::int32_t> ||
                                     std::is_same_v<M, float> || std::is_same_v<M, double> ||
                                     std::is_same_v<M, std::string>> {};

template <class M>
struct IsField : IsScalar<M> {};
template <class M>
struct IsField<std::vector<M>> : IsScalar<M> {};

template <class M>
bool Read(const nlohmann::json& value, M& out, const std::string& path, std::string& error) {
  error = ReadValue(value, out);
  if (error.empty()) return true;
  error = JsonAt(path, error);
  return false;
}

template <class M>
bool Read(const nlohmann::json& value, std::vector<M>& out, const std::string& path,
          std::string& error) {
  if (!value.is_array()) {
    error = JsonAt(path, JsonExpected("an array", value));
    return false;
  }
  std::vector<M> items;
  items.reserve(value.size());
  std::size_t index = 0;
  for (const nlohmann::json& element : value) {
    M item{};
    if (!Read(element, item, JsonIndexPath(path, index), error)) return false;
    items.push_back(std::move(item));
    ++index;
  }
  out = std::move(items);
  return true;
}

}  // namespace record_detail

template <class R>
class RecordReader {
 public:
  template <class M>
  RecordReader& Field(std::string name, M R::*member) {
    static_assert(record_detail::IsField<M>::value,
                  "a record field is bool, std::int32_t, float, double, std::string or a "
                  "std::vector of one of those; use Record or Records for nested records");
    _members.push_back({std::move(name), [member](const nlohmann::json& value, R& out,
                                                  const std::string& path, std::string& error) {
                          return record_detail::Read(value, out.*member, path, error);
                        }});
    return *this;
  }

  // An array of records, each read by `reader` from the defaults of a new S.
  template <class S>
  RecordReader& Records(std::string name, std::vector<S> R::*member,
                        const RecordReader<S>& reader) {
    _members.push_back(
        {std::move(name), [member, reader](const nlohmann::json& value, R& out,
                                           const std::string& path, std::string& error) {
           if (!value.is_array()) {
             error = JsonAt(path, JsonExpected("an array", value));
             return false;
           }
           std::vector<S> items;
           items.reserve(value.size());
           std::size_t index = 0;
           for (const nlohmann::json& element : value) {
             S item{};
             if (!reader.ReadInto(element, item, JsonIndexPath(path, index), error)) return false;
             items.push_back(std::move(item));
             ++index;
           }
           out.*member = std::move(items);
           return true;
         }});
    return *this;
  }

  // A nested record, read over what the member already holds.
  template <class S>
  RecordReader& Record(std::string name, S R::*member, const RecordReader<S>& reader) {
    _members.push_back(
        {std::move(name), [member, reader](const nlohmann::json& value, R& out,
                                           const std::string& path, std::string& error) {
           return reader.ReadInto(value, out.*member, path, error);
         }});
    return *this;
  }

  // `value` must be an object. On failure `out` is unchanged and `error` says what and where.
  bool Read(const nlohmann::json& value, R& out, std::string& error) const {
    R copy = out;
    if (!ReadInto(value, copy, std::string(), error)) return false;
    out = std::move(copy);
    return true;
  }

 private:
  template <class>
  friend class RecordReader;

  struct Member {
    std::string name;
    std::function<bool(const nlohmann::json&, R&, const std::string&, std::string&)> read;
  };

  bool ReadInto(const nlohmann::json& value, R& out, const std::string& path,
                std::string& error) const {
    if (!value.is_object()) {
      error = JsonAt(path, JsonExpected("an object", value));
      return false;
    }
    for (const Member& member : _members) {
      auto found = value.find(member.name);
      if (found == value.end()) continue;
      if (!member.read(*found, out, JsonMemberPath(path, member.name), error)) return false;
    }
    return true;
  }

  std::vector<Member> _members;
};

// Reads a text asset's JSON into a record; errors start with the asset's path, e.g.
// "tutorial/one.json: lines[2].text: expects a string, got 42".
template <class R>
bool ReadJsonRecord(const TextAsset& asset, const RecordReader<R>& reader, R& out,
                    std::string& error) {
  nlohmann::json document;
  if (!ParseJson(asset.Text(), document, error) || !reader.Read(document, out, error)) {
    error = fmt::format("{}: {}", asset.GetPath(), error);
    return false;
  }
  return true;
}

}  // namespace tovel
