// The stb functions the platform uses. The desktop links Debian's libstb; the browser build compiles them
// here from the same headers (stb_vorbis's implementation comes with its header in AudioDecoder.cpp).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION

#include <stb/stb_image_write.h>
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
