// The web build's stb_image and stb_image_write: the desktop links Debian's libstb, which is
// built for the host; here the same headers are compiled in.

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
