#include "platform/sdl/gl_util.h"

#include <vector>

#include "platform/engine/log.h"

namespace bf::gl {

namespace {

GLuint compile(const char* name, GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<size_t>(len > 0 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, text.data());
        log::error("shader '{}' ({}) does not compile: {}", name, type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                   text.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint program(const char* name, const char* vs, const char* fs) {
    GLuint v = compile(name, GL_VERTEX_SHADER, vs);
    GLuint f = compile(name, GL_FRAGMENT_SHADER, fs);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<size_t>(len > 0 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, text.data());
        log::error("shader '{}' does not link: {}", name, text.data());
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace bf::gl
