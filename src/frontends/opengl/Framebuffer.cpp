/*
 * Builds the offscreen view's framebuffer object on whatever OpenGL context is current, finding
 * entry points at run time through a resolver the caller gives. load must succeed first, because
 * every later method calls through the pointers it fills. setSize, and resize, which throws
 * instead of returning false, build a new framebuffer through make. make tries 32-bit depth, then
 * 24-bit, and remembers the format that worked. The new framebuffer replaces the old one only once
 * it is complete. readRgba reads the colour buffer back as top-first RGBA rows, and the two free
 * helpers also serve the EGL context code.
 */
#include "opengl/Framebuffer.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "base/Errors.h"

namespace varnisk {

std::string unnamedCode(const char* what, unsigned code) {
    char text[64];
    // snprintf cuts off anything beyond 63 characters. %04X pads to at least four hex digits, so
    // ("GL error", 0x12) gives "GL error 0x0012".
    std::snprintf(text, sizeof text, "%s 0x%04X", what, code);
    return text;
}

bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(name);
    // strstr alone would also match prefixes. In "GL_EXT_foo_bar GL_EXT_foo", searching for
    // "GL_EXT_foo" first hits inside "GL_EXT_foo_bar", which is followed by '_' and is skipped.
    // The search resumes past that hit and finds the whole word at the end.
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

namespace {

std::string glErrorName(GLenum code) {
    switch (code) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: break;
    }
    return unnamedCode("GL error", static_cast<unsigned>(code));
}

std::string framebufferStatusName(GLenum status) {
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
    // glCheckFramebufferStatus returns 0 when the call itself fails.
    case 0: return "glCheckFramebufferStatus failed";
    default: break;
    }
    return unnamedCode("framebuffer status", static_cast<unsigned>(status));
}

}  // namespace

// The framebuffer-object entry points, by their core names or the EXT ones
// (neither libGL nor opengl32 need export them).
struct OffscreenFramebuffer::Functions {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv = nullptr;

    // Each name is looked up with `suffix` appended, as "glGenFramebuffers" or
    // "glGenFramebuffersEXT". The set counts only when all ten names resolve.
    bool load(Resolve resolve, const std::string& suffix) {
        auto get = [&](auto& f, const char* name) {
            // The cast targets the field's own pointer type, taken from the reference through
            // decltype.
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(resolve((std::string(name) + suffix).c_str()));
        };
        get(genFramebuffers, "glGenFramebuffers");
        get(deleteFramebuffers, "glDeleteFramebuffers");
        get(bindFramebuffer, "glBindFramebuffer");
        get(checkFramebufferStatus, "glCheckFramebufferStatus");
        get(framebufferRenderbuffer, "glFramebufferRenderbuffer");
        get(genRenderbuffers, "glGenRenderbuffers");
        get(deleteRenderbuffers, "glDeleteRenderbuffers");
        get(bindRenderbuffer, "glBindRenderbuffer");
        get(renderbufferStorage, "glRenderbufferStorage");
        get(getRenderbufferParameteriv, "glGetRenderbufferParameteriv");
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && checkFramebufferStatus &&
               framebufferRenderbuffer && genRenderbuffers && deleteRenderbuffers && bindRenderbuffer &&
               renderbufferStorage && getRenderbufferParameteriv;
    }
};

OffscreenFramebuffer::OffscreenFramebuffer() : fbo_(std::make_unique<Functions>()) {}

OffscreenFramebuffer::~OffscreenFramebuffer() = default;

bool OffscreenFramebuffer::load(Resolve resolve, std::string& reason) {
    // This query and the GL_EXTENSIONS one both need a current context. A null version means there
    // is none to use.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) {
        reason = "the context names no OpenGL version";
        return false;
    }
    int major = 0;
    // The major version is the leading number, so "4.6.0" gives 4. Text that does not parse counts
    // as 0, which skips the profile check and leaves the decision to the extension list.
    if (std::sscanf(version, "%d", &major) != 1) major = 0;
    if (major >= 3) {
        // The preview draws with the fixed-function pipeline, display lists
        // and immediate mode: a core profile has none of them.
        GLint profile = 0;
        // If the query writes nothing, `profile` stays 0 and the context passes.
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        // The context is rejected only when the core bit is set and the compatibility bit is not.
        if ((profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0 && (profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT) == 0) {
            reason = std::string("the driver offers only a core profile (") + version + ")";
            return false;
        }
    }
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // OpenGL 3.0 or later, or the ARB extension, selects the unsuffixed core names, and if those
    // fail to resolve the EXT names are not tried. Only otherwise is the EXT extension checked and
    // its suffixed names loaded.
    const bool loaded = major >= 3 || hasExtension(extensions, "GL_ARB_framebuffer_object")
                            ? fbo_->load(resolve, "")
                            : hasExtension(extensions, "GL_EXT_framebuffer_object") && fbo_->load(resolve, "EXT");
    // On failure every pointer goes back to null, including those a partial load had set, so a
    // later release returns at its null check.
    if (!loaded) {
        *fbo_ = Functions{};
        reason = std::string("the OpenGL driver has no framebuffer objects (") + version + ")";
        return false;
    }
    return true;
}

void OffscreenFramebuffer::remove(Names& names) const {
    // Zero names are skipped and all three are zero afterwards, so removing the same names twice
    // does nothing.
    if (names.framebuffer != 0) fbo_->deleteFramebuffers(1, &names.framebuffer);
    if (names.colour != 0) fbo_->deleteRenderbuffers(1, &names.colour);
    if (names.depth != 0) fbo_->deleteRenderbuffers(1, &names.depth);
    names = Names{};
}

void OffscreenFramebuffer::release() {
    // Nothing loaded means nothing was made, which lets a destructor call release after a failed
    // load.
    if (fbo_->bindFramebuffer == nullptr) return;
    // The default framebuffer is bound first, so the deleted one is not left bound.
    fbo_->bindFramebuffer(GL_FRAMEBUFFER, 0);
    remove(names_);
}

void OffscreenFramebuffer::bind() const {
    fbo_->bindFramebuffer(GL_FRAMEBUFFER, names_.framebuffer);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
}

// A renderbuffer of the format and size; 0 with `reason` set when the
// driver refuses it.
unsigned OffscreenFramebuffer::renderbuffer(unsigned format, int w, int h, std::string& reason) const {
    // Pending errors are drained first, so the check below sees only errors from this allocation.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    fbo_->genRenderbuffers(1, &name);
    fbo_->bindRenderbuffer(GL_RENDERBUFFER, name);
    fbo_->renderbufferStorage(GL_RENDERBUFFER, format, w, h);
    fbo_->bindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return name;
    fbo_->deleteRenderbuffers(1, &name);
    reason = glErrorName(error);
    return 0;
}

// A complete framebuffer of w × h; false with `reason` set when there is
// none (nothing is left behind then).
bool OffscreenFramebuffer::make(int w, int h, Names& out, std::string& reason) {
    // The size must fit both the renderbuffer limit and the viewport limit. A limit of 8192 with
    // viewport limits of 16384 × 16384 allows at most 8192 × 8192.
    GLint maxRenderbuffer = 0;
    GLint maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    const int limitW = std::min(maxRenderbuffer, maxViewport[0]);
    const int limitH = std::min(maxRenderbuffer, maxViewport[1]);
    if (w > limitW || h > limitH) {
        reason = "the driver draws at most " + std::to_string(limitW) + " x " + std::to_string(limitH) + " pixels";
        return false;
    }
    Names b;
    fbo_->genFramebuffers(1, &b.framebuffer);
    // The new framebuffer is bound while it is built, replacing whatever was bound. setSize binds
    // the old one again when this fails.
    fbo_->bindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
    b.colour = renderbuffer(GL_RGBA8, w, h, reason);
    bool complete = false;
    if (b.colour != 0) {
        fbo_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, b.colour);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        // 32-bit depth is tried before 24-bit. Once a format has given a complete framebuffer,
        // depthFormat_ restricts later calls to it, so every size uses the same depth format.
        for (GLenum format : {GLenum{GL_DEPTH_COMPONENT32}, GLenum{GL_DEPTH_COMPONENT24}}) {
            if (depthFormat_ != 0 && format != depthFormat_) continue;
            b.depth = renderbuffer(format, w, h, reason);
            if (b.depth == 0) continue;
            fbo_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, b.depth);
            const GLenum status = fbo_->checkFramebufferStatus(GL_FRAMEBUFFER);
            if (status == GL_FRAMEBUFFER_COMPLETE) {
                // The depth bits are read only the first time, since later framebuffers share the
                // same format.
                if (depthFormat_ == 0) {
                    GLint bits = 0;
                    fbo_->bindRenderbuffer(GL_RENDERBUFFER, b.depth);
                    fbo_->getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &bits);
                    fbo_->bindRenderbuffer(GL_RENDERBUFFER, 0);
                    depthBits_ = bits;
                }
                depthFormat_ = format;
                complete = true;
                break;
            }
            // The status of the last refused format becomes the reason. A renderbuffer the driver
            // refused leaves its own GL error name there instead.
            reason = framebufferStatusName(status);
            // The depth buffer is detached before deletion, so the next format is attached to a
            // framebuffer with no stale depth.
            fbo_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            fbo_->deleteRenderbuffers(1, &b.depth);
            b.depth = 0;
        }
    }
    // On failure the partly built framebuffer and any colour buffer are deleted, and the default
    // framebuffer is left bound.
    if (!complete) {
        fbo_->bindFramebuffer(GL_FRAMEBUFFER, 0);
        remove(b);
        return false;
    }
    out = b;
    return true;
}

bool OffscreenFramebuffer::setSize(int width, int height, std::string& reason) {
    // When a framebuffer exists and the size is unchanged, nothing is rebuilt.
    if (names_.framebuffer != 0 && width == width_ && height == height_) return true;
    Names fresh;
    if (!make(width, height, fresh, reason)) {
        // make bound its own framebuffer, now deleted. The old one is bound again so that drawing
        // continues into it.
        if (names_.framebuffer != 0) bind();
        return false;
    }
    // The new framebuffer is complete before the old one is deleted, so a failed resize never
    // loses the current one.
    fbo_->bindFramebuffer(GL_FRAMEBUFFER, 0);
    remove(names_);
    names_ = fresh;
    width_ = width;
    height_ = height;
    bind();
    return true;
}

void OffscreenFramebuffer::resize(int width, int height) {
    // Sizes below 1 become 1, so 0 × 0 gives a 1 × 1 framebuffer.
    width = std::max(width, 1);
    height = std::max(height, 1);
    std::string reason;
    if (!setSize(width, height, reason))
        throw ProgramError("The offscreen view cannot be " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels: " + reason + ".");
}

std::vector<std::uint8_t> OffscreenFramebuffer::readRgba() const {
    bind();
    const auto w = static_cast<std::size_t>(width_);
    const auto h = static_cast<std::size_t>(height_);
    const std::size_t row = w * 4;
    std::vector<std::uint8_t> pixels(row * h);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // A pack alignment of 1 makes each row exactly width × 4 bytes. The caller's alignment is read
    // first and restored after the read.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // glFinish waits for all drawing to end before the pixels are read.
    glFinish();
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // OpenGL gives the bottom row first.
    for (std::size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    // The loop swaps rows in place. With 3 rows, row 0 trades with row 2 and row 1 stays. With 4
    // rows, 0 trades with 3 and 1 trades with 2.
    return pixels;
}

}  // namespace varnisk
