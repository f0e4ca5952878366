// Canvases copied to the screen by OpenGL's framebuffer blit where SDL's renderer is OpenGL:
// a copy of whole pixels that runs no shader. On Mesa's software OpenGL (llvmpipe) a textured
// quad the size of the screen, as SDL_RenderCopy draws it, costs about as much as the rest of
// the frame; the blit is a copy of memory. Everywhere else SDL_RenderCopy stays.
#include <SDL_opengl.h>

#include <cstdlib>
#include <cstring>

#include "sdl_state.h"

namespace plat {

using GetIntegerv = void(APIENTRY*)(GLenum, GLint*);
using GenFramebuffers = void(APIENTRY*)(GLsizei, GLuint*);
using DeleteFramebuffers = void(APIENTRY*)(GLsizei, const GLuint*);
using BindFramebuffer = void(APIENTRY*)(GLenum, GLuint);
using FramebufferTexture2D = void(APIENTRY*)(GLenum, GLenum, GLenum, GLuint, GLint);
using CheckFramebufferStatus = GLenum(APIENTRY*)(GLenum);
using BlitFramebuffer = void(APIENTRY*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);

static bool findBlit(SdlState& s) {
    GlBlit& g = s.gl;
    if (g.ready) return g.ready > 0;
    g.ready = -1;
    if (switches().noBlit) return false;  // for measuring both ways, and a way out of a driver's fault
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(s.renderer, &info) != 0 || std::strcmp(info.name, "opengl") != 0) return false;
    g.getIntegerv = SDL_GL_GetProcAddress("glGetIntegerv");
    g.genFramebuffers = SDL_GL_GetProcAddress("glGenFramebuffers");
    g.deleteFramebuffers = SDL_GL_GetProcAddress("glDeleteFramebuffers");
    g.bindFramebuffer = SDL_GL_GetProcAddress("glBindFramebuffer");
    g.framebufferTexture2D = SDL_GL_GetProcAddress("glFramebufferTexture2D");
    g.checkFramebufferStatus = SDL_GL_GetProcAddress("glCheckFramebufferStatus");
    g.blitFramebuffer = SDL_GL_GetProcAddress("glBlitFramebuffer");
    if (!g.getIntegerv || !g.genFramebuffers || !g.deleteFramebuffers || !g.bindFramebuffer || !g.framebufferTexture2D ||
        !g.checkFramebufferStatus || !g.blitFramebuffer)
        return false;
    g.ready = 1;
    return true;
}

// A framebuffer that reads the canvas's texture; false when OpenGL will not make one.
static bool attach(SdlState& s, SdlCanvas& c) {
    GlBlit& g = s.gl;
    if (c.fbo) return true;
    float tw = 0, th = 0;
    if (SDL_GL_BindTexture(c.tex, &tw, &th) != 0) return false;
    GLint texture = 0;
    reinterpret_cast<GetIntegerv>(g.getIntegerv)(GL_TEXTURE_BINDING_2D, &texture);
    SDL_GL_UnbindTexture(c.tex);
    if (texture == 0 || tw != 1.0f || th != 1.0f) return false;  // a rectangle texture, or none
    GLint read = 0;
    reinterpret_cast<GetIntegerv>(g.getIntegerv)(GL_READ_FRAMEBUFFER_BINDING, &read);
    GLuint fbo = 0;
    reinterpret_cast<GenFramebuffers>(g.genFramebuffers)(1, &fbo);
    reinterpret_cast<BindFramebuffer>(g.bindFramebuffer)(GL_READ_FRAMEBUFFER, fbo);
    reinterpret_cast<FramebufferTexture2D>(g.framebufferTexture2D)(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(texture), 0);
    bool complete = reinterpret_cast<CheckFramebufferStatus>(g.checkFramebufferStatus)(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    reinterpret_cast<BindFramebuffer>(g.bindFramebuffer)(GL_READ_FRAMEBUFFER, GLuint(read));
    if (!complete) {
        reinterpret_cast<DeleteFramebuffers>(g.deleteFramebuffers)(1, &fbo);
        return false;
    }
    c.fbo = fbo;
    return true;
}

// The height of the screen in OpenGL's pixels, where SDL draws on it unscaled; false, having
// done nothing, where the blit cannot serve (drawing into a canvas, another renderer, a
// scaled picture).
static bool blitHeight(SdlState& s, int& outH) {
    if (s.target || !findBlit(s)) return false;
    float sx = 1, sy = 1;
    SDL_RenderGetScale(s.renderer, &sx, &sy);
    SDL_Rect view;
    SDL_RenderGetViewport(s.renderer, &view);
    int outW = 0;
    return sx == 1 && sy == 1 && view.x == 0 && view.y == 0 && SDL_GetRendererOutputSize(s.renderer, &outW, &outH) == 0;
}

// One blit from the framebuffer `from` to `to`, the bindings put back after.
static void blit(GlBlit& g, unsigned from, unsigned to, const int (&src)[4], const int (&dst)[4]) {
    GLint read = 0, draw = 0;
    reinterpret_cast<GetIntegerv>(g.getIntegerv)(GL_READ_FRAMEBUFFER_BINDING, &read);
    reinterpret_cast<GetIntegerv>(g.getIntegerv)(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    reinterpret_cast<BindFramebuffer>(g.bindFramebuffer)(GL_READ_FRAMEBUFFER, from);
    reinterpret_cast<BindFramebuffer>(g.bindFramebuffer)(GL_DRAW_FRAMEBUFFER, to == ~0u ? GLuint(draw) : to);
    reinterpret_cast<BlitFramebuffer>(g.blitFramebuffer)(src[0], src[1], src[2], src[3], dst[0], dst[1], dst[2], dst[3],
                                                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    reinterpret_cast<BindFramebuffer>(g.bindFramebuffer)(GL_READ_FRAMEBUFFER, GLuint(read));
    reinterpret_cast<BindFramebuffer>(g.bindFramebuffer)(GL_DRAW_FRAMEBUFFER, GLuint(draw));
}

// ~0u as a framebuffer: the one SDL draws on now (the screen's).
constexpr unsigned screen = ~0u;

bool blitCanvas(SdlState& s, SdlCanvas& c, int x, int y) {
    int outH = 0;
    if (!blitHeight(s, outH)) return false;
    SDL_RenderFlush(s.renderer);  // what SDL has batched goes first
    if (!attach(s, c)) return false;
    // SDL keeps a canvas's top row at the texture's row 0 and the screen's at OpenGL's top.
    blit(s.gl, c.fbo, screen, {0, 0, c.w, c.h}, {x, outH - y, x + c.w, outH - y - c.h});
    s.gl.warm = true;
    return true;
}

void readyBlit(SdlState& s, SdlCanvas& c) {
    int outH = 0;
    if (!blitHeight(s, outH)) return;
    SDL_RenderFlush(s.renderer);
    if (!attach(s, c) || s.gl.warm) return;
    // The screen's top-left pixel into the canvas, whose pixels are undefined until drawn, and
    // back: both ways of the copy set up, and the screen the same to the bit.
    GLint read = 0;
    reinterpret_cast<GetIntegerv>(s.gl.getIntegerv)(GL_DRAW_FRAMEBUFFER_BINDING, &read);
    blit(s.gl, unsigned(read), c.fbo, {0, outH - 1, 1, outH}, {0, 0, 1, 1});
    blit(s.gl, c.fbo, screen, {0, 0, 1, 1}, {0, outH - 1, 1, outH});
    s.gl.warm = true;
}

void forgetBlit(SdlState& s, SdlCanvas& c) {
    if (c.fbo && s.gl.ready > 0) reinterpret_cast<DeleteFramebuffers>(s.gl.deleteFramebuffers)(1, &c.fbo);
    c.fbo = 0;
}

}  // namespace plat
