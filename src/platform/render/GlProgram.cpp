/*
 * Compiles a vertex and a fragment shader and links them into a program, logging the driver's
 * message and returning 0 on failure. The version line is chosen by asking the running context, so
 * one must be current.
 */
#include "platform/render/GlProgram.h"

#include <cstring>

#include "platform/Log.h"
#include "platform/render/GlApi.h"

namespace {

bool IsGles() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // A null version string counts as desktop GL.
    return v && std::strstr(v, "OpenGL ES") != nullptr;
}

GLuint CompileShader(GLenum type, const char* body, const char* what) {
    const char* version = IsGles() ? "#version 300 es\n" : "#version 330 core\n";
    // GL joins the strings in order, and the version line has to come first.
    const char* sources[2] = {version, body};
    GLuint s = glCreateShader(type);
    glShaderSource(s, 2, sources, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof(log), nullptr, log);
        Log::Errorf("GlRenderer: the {} shader did not compile: {}", what, log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint GlProgram::Link(const char* vertex, const char* fragment, const char* what) {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, what);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, what);
    // Tested after both compiles, so errors in either shader are logged in one run.
    if (!vs || !fs) {
        if (vs)
            glDeleteShader(vs);
        if (fs)
            glDeleteShader(fs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked here; GL frees them with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof(log), nullptr, log);
        Log::Errorf("GlRenderer: the {} program did not link: {}", what, log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}
