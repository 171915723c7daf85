#pragma once
// The screen capture the game can ask for: the screen as a PNG file in the persistent data
// folder, written after the current frame is drawn (at the end of the frame). The program's
// session provides it as RuntimeServices::capture; a headless run draws the frame only for it,
// and the null renderer writes a flat picture, so a flow waiting for the file still completes.
// Nothing comes back: the game polls for the file. Main thread only.

#include <string>

namespace tovel {

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;
  // `relativeName` is a file name inside the data folder ("Tovel.png"). An absolute name or one
  // that climbs out of the folder is one log line and nothing is captured.
  virtual void CaptureScreenshot(const std::string& relativeName) = 0;
};

}  // namespace tovel
