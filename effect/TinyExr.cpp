// The one translation unit that holds tinyexr's implementation, built from the installed
// header. Compressed EXR data goes through zlib (not tinyexr's own miniz), as in Debian's build.
#define TINYEXR_USE_MINIZ 0
#include <zlib.h>
#define TINYEXR_IMPLEMENTATION
#include <tinyexr.h>
