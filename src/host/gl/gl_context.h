// An OpenGL 3.3 core context on an SDL window. The window must have been created with the
// attributes of prepareWindowAttributes in force (X11 picks the window's visual at creation).
#pragma once

struct SDL_Window;

namespace zarnith {

class GlContext {
public:
#if defined(ZARNITH_GLES)
    // The OpenGL ES forms of the device (the tests' build of the browser's device).
    static constexpr int MajorVersion = 3;
    static constexpr int MinorVersion = 0;
    static constexpr bool Embedded = true;
#else
    static constexpr int MajorVersion = 3;
    static constexpr int MinorVersion = 3;
    static constexpr bool Embedded = false;
#endif

    // Sets SDL's context and pixel-format attributes; call right before creating a window
    // that will carry a context. The picture lives in an offscreen buffer of the device,
    // so the window's own buffer needs colour only.
    static void prepareWindowAttributes();

    // Makes the context and makes it current; valid() tells whether that worked, error()
    // says why not.
    explicit GlContext(SDL_Window* window);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    bool valid() const { return context_ != nullptr; }
    const char* error() const { return error_; }
    SDL_Window* window() const { return window_; }
    // Makes this context current on its window unless it already is.
    bool makeCurrent();

private:
    void fail(const char* what);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    char error_[256] = {};
};

}  // namespace zarnith
