#pragma once
// A scratch folder for one test, removed afterwards, with a helper to write files into it.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tovel::testing {

class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;  // several folders in one test each get their own
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("tovel-") + (test ? test->test_suite_name() : "test") + "-" +
                       (test ? test->name() : "x") + "-" + std::to_string(::getpid()) + "-" +
                       std::to_string(++counter);
    for (char& c : name)
      if (c == '/') c = '_';
    _path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path() const { return _path.string(); }
  const std::filesystem::path& Dir() const { return _path; }
  std::string Path(const std::string& relative) const { return (_path / relative).string(); }

  // Writes `bytes` to `relative`, creating its folders.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = _path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    return file.string();
  }

 private:
  std::filesystem::path _path;
};

}  // namespace tovel::testing
