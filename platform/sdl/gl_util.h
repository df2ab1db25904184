#pragma once
// Small OpenGL helpers for the windowed backend: shader programs and
// uniforms. Only code in platform/sdl includes this (and GL).
#include <epoxy/gl.h>

#include <string>

#include "platform/engine/math.h"

namespace bf::gl {

// Compiles and links; 0 with the compiler's message logged on failure.
GLuint program(const char* name, const char* vertexSource, const char* fragmentSource);

// Mipmapped textures (RGBA8). Every one made here follows the texture
// quality (top mip levels dropped) and anisotropic filtering settings;
// `anisotropy` is the texture's own level, used when filtering is "per
// texture" (1: none). No texture drops below 16 texels on its short side.
GLuint mipTexture(int width, int height, const unsigned char* rgba, float anisotropy);
void deleteMipTexture(GLuint texture);
// Puts the current texture settings into every mipmapped texture when they
// changed; call once a frame with the context current.
void followTextureQuality(int mipLimit, int anisotropicMode);
// What the textures got: the mip levels dropped from the largest texture,
// and the anisotropic mode (0 where the driver has no anisotropic filtering).
int appliedMipLimit();
int appliedAnisotropicMode();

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
