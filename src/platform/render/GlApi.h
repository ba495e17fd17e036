#pragma once

// The OpenGL entry points the renderer uses, linked directly from the system's GL library (core profile
// prototypes). An ES build would include <GLES3/gl3.h> here instead; the renderer uses nothing outside
// ES 3.0.
#if defined(__EMSCRIPTEN__)
// The browser build: WebGL 2, which is OpenGL ES 3.0.
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif
