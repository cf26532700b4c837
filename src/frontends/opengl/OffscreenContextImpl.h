#pragma once

#include <string>

#include "opengl/Framebuffer.h"
#include "opengl/OffscreenView.h"

namespace varnisk {

// What a platform's context (EGL, or WGL in a hidden window) gives its
// OffscreenContext: the framebuffer it draws into, the platform's name and
// a way to make it current. The platform's destructor releases the
// framebuffer with its context current, then the context.
struct OffscreenContext::Impl {
    virtual ~Impl() = default;
    // Makes the context current on the calling thread; false when the
    // platform refuses.
    virtual bool current() const = 0;
    // Why the platform last refused, in its own words.
    virtual std::string lastError() const = 0;

    std::string platform;
    OffscreenFramebuffer framebuffer;
};

}  // namespace varnisk
