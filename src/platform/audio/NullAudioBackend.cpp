/*
 * Accepts any format and just records it, so opening cannot fail.
 */
#include "platform/audio/NullAudioBackend.h"

namespace tovel {

bool NullAudioBackend::Open(const AudioDeviceFormat& format, std::string& /*error*/) {
  _format = format;
  _open = true;
  return true;
}

}  // namespace tovel
