/*
 * Creates an OpenGL context on a window it does not own and keeps it only if its kind and version
 * suit the build. A failure in the constructor leaves context_ null and a text in error_, after
 * which makeCurrent returns false.
 */
#include "host/gl/gl_context.h"

#include "host/gl/gl_api.h"

#include <SDL.h>

#include <cstdio>

namespace zarnith {

void GlContext::prepareWindowAttributes() {
    // Clears whatever attributes were set earlier, so only the ones below count.
    SDL_GL_ResetAttributes();
    // SDL takes these sizes as minimums, so deeper colour buffers fit as well.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, MajorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, MinorVersion);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        Embedded ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
}

GlContext::GlContext(SDL_Window* window) : window_(window) {
    if (window_ == nullptr) {
        fail("no window");
        return;
    }
    // SDL reads the attributes again when it makes the context, and they may have changed since
    // the window was created.
    prepareWindowAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(window_);
    if (context == nullptr) {
        fail(SDL_GetError());
        return;
    }
    context_ = context;
    // SDL may hand out an older or compatibility context where the core one is refused.
    if (epoxy_is_desktop_gl() == Embedded || epoxy_gl_version() < MajorVersion * 10 + MinorVersion) {
        // epoxy reports version 3.3 as 33, hence the comparison with major * 10 + minor.
        SDL_GL_DeleteContext(context);
        context_ = nullptr;
        fail(Embedded ? "OpenGL ES 3.0 is not offered" : "OpenGL 3.3 core is not offered");
    }
}

GlContext::~GlContext() {
    if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

bool GlContext::makeCurrent() {
    if (context_ == nullptr) return false;
    // The window is compared too, because a context can be current on another one.
    if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == window_) return true;
    return SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) == 0;
}

// Copies the text, as SDL may overwrite its own message later; anything past 255 characters is
// cut.
void GlContext::fail(const char* what) { std::snprintf(error_, sizeof(error_), "%s", what != nullptr ? what : ""); }

}  // namespace zarnith
