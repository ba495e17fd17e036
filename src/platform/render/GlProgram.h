#pragma once

// Shader programs from the sources in GlShaders: the version line for desktop GL 3.3 core or ES 3.00 is
// prepended to each source.
namespace GlProgram {

// The linked program, or 0 (the compiler's or linker's message logged, naming `what`).
unsigned Link(const char* vertexSource, const char* fragmentSource, const char* what);

}  // namespace GlProgram
