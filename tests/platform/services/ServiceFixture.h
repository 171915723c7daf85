#pragma once
// A runtime with what the stand-in services read: a scratch data folder, settings the test
// fills, and the real content (for the attribution tokens). Also reads the services' event
// files back and waits for worker results the only way the game sees them: by running frames
// until the main-thread queue has delivered them.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/assets/Settings.h"
#include "platform/services/EventAnalyticsService.h"
#include "support/Harness.h"
#include "support/TempFolder.h"

namespace tovel::testing {

class ServiceFixture : public RuntimeTest {
 protected:
  // Frames to run while waiting for a worker: far more than a check without delay needs.
  static constexpr int kMaxFrames = 200000;

  ServiceFixture() {
    std::filesystem::create_directories(DataDir());
    UseServices();
    services_detail::ResetEventAnalyticsServiceForTesting();
  }
  ~ServiceFixture() override { services_detail::ResetEventAnalyticsServiceForTesting(); }

  std::string DataDir() const { return folder.Path("data"); }
  std::string DataFile(const std::string& name) const { return folder.Path("data/" + name); }

  void UseServices() {
    RuntimeServices& services = runtime().Services();
    services.dataDir = DataDir();
    services.settings = &settings;
    services.assets = &assets;
  }
  // A new runtime over the same data folder, settings and content.
  void Restart() {
    RestartRuntime();
    UseServices();
  }

  // Runs frames until `done` (checked after each), at most kMaxFrames; false if it never was.
  bool StepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < kMaxFrames; ++i) {
      if (done()) return true;
      Step();
      std::this_thread::yield();  // let the worker run on a busy machine
    }
    return done();
  }

  // The records of one event file, one per line, each with its timestamp checked and taken
  // out, written back compactly in their own member order. Missing file: no records.
  std::vector<std::string> Records(const std::string& fileName) const {
    std::vector<std::string> records;
    std::ifstream in(DataFile(fileName));
    for (std::string line; std::getline(in, line);) {
      nlohmann::ordered_json record = nlohmann::ordered_json::parse(line, nullptr, false);
      if (record.is_discarded() || !record.is_object()) {
        ADD_FAILURE() << fileName << " holds a line that is not a JSON object: " << line;
        records.push_back(line);
        continue;
      }
      auto stamp = record.find("timestamp");
      if (stamp == record.end() || !stamp->is_string() ||
          !IsUtcTimestamp(stamp->get<std::string>())) {
        ADD_FAILURE() << fileName << " holds a record without a UTC timestamp: " << line;
      } else {
        record.erase("timestamp");
      }
      records.push_back(record.dump());
    }
    return records;
  }

  // "2024-05-01T12:30:45.123Z": digits where the pattern has 9, the rest as written.
  static bool IsUtcTimestamp(const std::string& text) {
    const std::string pattern = "9999-99-99T99:99:99.999Z";
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      bool digit = text[i] >= '0' && text[i] <= '9';
      if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
  }

  // The log lines that start with `prefix`, in order.
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : LogLines()) {
      if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    }
    return out;
  }

  TempFolder folder;
  Settings settings;
  Assets assets{TOVEL_SOURCE_DIR "/content"};
};

}  // namespace tovel::testing
