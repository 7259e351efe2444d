// The game links Debian's prebuilt stb, which libFuzzer cannot see into. The fuzz targets compile
// the same headers themselves: defined in the executable, these functions take the place of the
// shared library's, so the decoder's branches guide the fuzzer and the sanitizers watch its memory.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
