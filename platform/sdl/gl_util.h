#pragma once
// Small OpenGL helpers for the windowed backend: shader programs and
// uniforms. Only code in platform/sdl includes this (and GL).
#include <epoxy/gl.h>

#include <string>

#include "platform/engine/math.h"

namespace bf::gl {

// Compiles and links; 0 with the compiler's message logged on failure.
GLuint program(const char* name, const char* vertexSource, const char* fragmentSource);

inline void uniform(GLuint prog, const char* name, const Mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(prog, name), 1, GL_FALSE, m.m);
}
inline void uniform(GLuint prog, const char* name, Vec3 v) { glUniform3f(glGetUniformLocation(prog, name), v.x, v.y, v.z); }
inline void uniform(GLuint prog, const char* name, Color c) {
    glUniform4f(glGetUniformLocation(prog, name), c.r, c.g, c.b, c.a);
}
inline void uniform(GLuint prog, const char* name, float v) { glUniform1f(glGetUniformLocation(prog, name), v); }
inline void uniform(GLuint prog, const char* name, int v) { glUniform1i(glGetUniformLocation(prog, name), v); }

}  // namespace bf::gl
