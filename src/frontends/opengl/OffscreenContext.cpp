/*
 * Passes the OffscreenContext calls that are the same on every platform to its Impl. Each call
 * that touches OpenGL first makes the context current, throwing ProgramError with the platform's
 * reason when it cannot, and then works on the Impl's framebuffer.
 */
#include "opengl/OffscreenContextImpl.h"

#include <utility>

#include "base/Errors.h"

// The OffscreenContext's calls that are the same on every platform: each
// platform's file makes the context (create) and its Impl.

namespace varnisk {

OffscreenContext::OffscreenContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OffscreenContext::~OffscreenContext() = default;

void OffscreenContext::makeCurrent() {
    if (!impl_->current())
        throw ProgramError("The offscreen OpenGL context cannot be made current (" + impl_->lastError() + ").");
    // The offscreen framebuffer is bound again after the context is made current, so drawing goes
    // into it and not into the context's default.
    impl_->framebuffer.bind();
}

void OffscreenContext::resize(int width, int height) {
    makeCurrent();
    impl_->framebuffer.resize(width, height);
}

int OffscreenContext::width() const { return impl_->framebuffer.width(); }
int OffscreenContext::height() const { return impl_->framebuffer.height(); }
int OffscreenContext::depthBits() const { return impl_->framebuffer.depthBits(); }
const std::string& OffscreenContext::platform() const { return impl_->platform; }

std::vector<std::uint8_t> OffscreenContext::readRgba() const {
    if (!impl_->current())
        throw ProgramError("The offscreen OpenGL context cannot be made current (" + impl_->lastError() + ").");
    return impl_->framebuffer.readRgba();
}

}  // namespace varnisk
