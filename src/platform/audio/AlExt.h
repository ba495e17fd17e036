#pragma once

#include <AL/al.h>
#include <AL/alc.h>

// OpenAL Soft's extension tokens. OpenAL implementations without the extension header (emscripten's, on Web
// Audio) have none of these extensions either; the tokens are defined so the calls compile, and the
// extension checks at run time turn them down.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_FLOAT_SOFT 0x1406
#define ALC_MONO_SOFT 0x1500
#endif
#ifndef ALC_APIENTRY
#define ALC_APIENTRY
#endif
