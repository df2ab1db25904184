/*
 * Builds shader programs and keeps a list of mipmapped textures whose sampling settings can change
 * while they are in use. mipTexture adds to the list, deleteMipTexture removes from it, and both
 * mark it dirty so that the next followTextureQuality goes over all entries again. That call also
 * refreshes the values the applied getters return. The list and settings are plain globals without
 * locking, and the functions that issue GL calls need the context current.
 */
#include "platform/sdl/gl_util.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/engine/log.h"

namespace bf::gl {

namespace {

// Returns 0 on failure, with the shader object already deleted, so the caller has nothing to
// release for it.
GLuint compile(const char* name, GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so text.data() is a valid empty string even when the driver
        // gives no log.
        std::vector<char> text(static_cast<size_t>(len > 0 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, text.data());
        log::error("shader '{}' ({}) does not compile: {}", name, type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                   text.data());
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// One entry per live texture, with the limits worked out at creation so that settings can be
// reapplied without asking GL for its size.
struct MipTexture {
    GLuint id;
    int levels;     // mip levels, the full size included
    int maxDrop;    // levels that can go while keeping 16 texels
    float anisotropy;
};

std::vector<MipTexture> mipTextures;
// The settings last asked for; a new texture takes them at once. Mode 0 turns anisotropic
// filtering off, 1 uses each texture's own level, 2 forces the maximum.
int wantLimit = 0, wantMode = 1;
// What was in effect after the last full pass, which can be less than what was asked.
int gotLimit = 0, gotMode = 1;
// Forces a full pass even when the settings are unchanged, since adding or removing a texture can
// alter gotLimit.
bool dirty = true;

float driverMaxAnisotropy() {
    // The static initialiser runs once, so the driver is queried and the message logged on the
    // first call only. A result of 0 means the extension is absent.
    static float maxAniso = [] {
        if (!epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") &&
            !epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
            log::info("this driver has no anisotropic filtering; textures are filtered without it");
            return 0.0f;
        }
        GLfloat v = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &v);
        return static_cast<float>(v);
    }();
    return maxAniso;
}

void apply(const MipTexture& t) {
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Raising the base level skips the larger mips without freeing them, so a lower limit later
    // brings them back with no new upload. With a limit of 3, a texture whose maxDrop is 1 starts
    // at level 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, std::min(wantLimit, t.maxDrop));
    const float maxAniso = driverMaxAnisotropy();
    if (maxAniso > 0) {
        // Forced: every texture at the driver's best, up to 16.
        float a = wantMode == 0 ? 1.0f : wantMode == 2 ? std::min(16.0f, maxAniso) : std::min(t.anisotropy, maxAniso);
        // GL rejects an anisotropy below 1, hence the floor.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::max(1.0f, a));
    }
}

}  // namespace

GLuint mipTexture(int width, int height, const unsigned char* rgba, float anisotropy) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    const int side = std::max(1, std::min(width, height));
    const int levels = 1 + static_cast<int>(std::floor(std::log2(static_cast<float>(std::max(width, height)))));
    // A short side of 256 gives log2(16) = 4, and level 4 is 16 texels wide. A side of 8 gives -1,
    // clamped to 0, so small textures stay at full size.
    const int maxDrop = std::max(0, static_cast<int>(std::floor(std::log2(side / 16.0f))));
    mipTextures.push_back({id, levels, maxDrop, anisotropy});
    apply(mipTextures.back());
    dirty = true;
    return id;
}

void deleteMipTexture(GLuint texture) {
    if (!texture) return;
    // Drop the entry before the name is deleted, or a later pass would bind a dead texture.
    std::erase_if(mipTextures, [&](const MipTexture& t) { return t.id == texture; });
    glDeleteTextures(1, &texture);
    dirty = true;
}

void followTextureQuality(int mipLimit, int anisotropicMode) {
    mipLimit = std::max(0, mipLimit);
    // An unknown mode keeps the current one.
    if (anisotropicMode < 0 || anisotropicMode > 2) anisotropicMode = wantMode;
    if (!dirty && mipLimit == wantLimit && anisotropicMode == wantMode) return;
    wantLimit = mipLimit;
    wantMode = anisotropicMode;
    // Rebuilt from zero as the largest drop in use: a limit of 3 over textures allowing 1 and 2
    // reports 2, and no textures report 0.
    gotLimit = 0;
    for (const MipTexture& t : mipTextures) {
        apply(t);
        gotLimit = std::max(gotLimit, std::min(wantLimit, t.maxDrop));
    }
    gotMode = driverMaxAnisotropy() > 0 ? wantMode : 0;
    dirty = false;
}

int appliedMipLimit() { return gotLimit; }
int appliedAnisotropicMode() { return gotMode; }

GLuint program(const char* name, const char* vs, const char* fs) {
    GLuint v = compile(name, GL_VERTEX_SHADER, vs);
    GLuint f = compile(name, GL_FRAGMENT_SHADER, fs);
    // Both stages are compiled before this check, so errors in both get logged; the one that
    // succeeded is released here.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The shaders are only flagged for deletion while attached, and go when the program is
    // deleted.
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
