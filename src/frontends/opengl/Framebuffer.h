#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varnisk {

// "<what> 0x<code in hex>": a code that the name lists do not know.
std::string unnamedCode(const char* what, unsigned code);

// Whether a space-separated extension list (null counts as empty) names `name`.
bool hasExtension(const char* list, const char* name);

// The offscreen view's framebuffer object: an RGBA8 colour buffer and a
// depth buffer of 32 bits where the driver has one, else 24, drawn into by
// whatever context the platform gives (EGL, or WGL in a hidden window).
// Every call needs that context current on the calling thread.
class OffscreenFramebuffer {
public:
    using Function = void (*)();
    // The platform's way to an entry point by name (eglGetProcAddress,
    // wglGetProcAddress); null for one it has not.
    using Resolve = Function (*)(const char* name);

    OffscreenFramebuffer();
    ~OffscreenFramebuffer();
    OffscreenFramebuffer(const OffscreenFramebuffer&) = delete;
    OffscreenFramebuffer& operator=(const OffscreenFramebuffer&) = delete;

    // Checks the current context (it names a version and is no core-only
    // profile) and loads its framebuffer-object entry points: the core ones
    // (OpenGL 3.0 or ARB_framebuffer_object), else the EXT ones. False with
    // `reason` set when it has none.
    bool load(Resolve resolve, std::string& reason);

    // A framebuffer of width × height pixels, bound for drawing and reading
    // in place of the one before. False with `reason` set when the driver
    // cannot make it (larger than its limit, out of memory); the one before
    // then stays, bound.
    bool setSize(int width, int height, std::string& reason);
    // setSize for a resize: throws ProgramError ("The offscreen view cannot
    // be W x H pixels: ...") when it fails. Values below 1 count as 1.
    void resize(int width, int height);

    // Binds the framebuffer for drawing and reading.
    void bind() const;
    // Deletes the framebuffer and binds the default one.
    void release();

    int width() const { return width_; }
    int height() const { return height_; }
    // The depth buffer's bits as the driver reports them.
    int depthBits() const { return depthBits_; }

    // Waits for the drawing, then gives the pixels as R, G, B, A bytes, the
    // top row first.
    std::vector<std::uint8_t> readRgba() const;

private:
    struct Functions;
    struct Names {
        unsigned framebuffer = 0, colour = 0, depth = 0;
    };
    unsigned renderbuffer(unsigned format, int w, int h, std::string& reason) const;
    bool make(int w, int h, Names& out, std::string& reason);
    void remove(Names& names) const;

    std::unique_ptr<Functions> fbo_;
    Names names_;
    unsigned depthFormat_ = 0;  // the one that worked, once one has
    int depthBits_ = 0;         // what the driver gave for it
    int width_ = 0, height_ = 0;
};

}  // namespace varnisk
