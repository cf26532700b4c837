#include "opengl/OffscreenView.h"

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "base/Errors.h"
#include "files/SystemText.h"

// The preview's headless host on Windows, which has no OpenGL context
// without a window: a hidden window of its own with a WGL context, drawing
// into a framebuffer object of the size asked for (the window itself stays
// one pixel).

namespace varnisk {

namespace {

constexpr const char* kNoContext = "no OpenGL context in a hidden window: ";
constexpr wchar_t kClassName[] = L"VarniskOffscreenGl";

std::string systemText(DWORD code) {
    if (code == 0) return "the system gives no reason";
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && std::wstring_view(L"\r\n .").find(text.back()) != std::wstring_view::npos) text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : narrow(text);
}

std::string unnamedCode(const char* what, unsigned code) {
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%04X", what, code);
    return text;
}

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
    case 0: return "glCheckFramebufferStatus failed";
    default: break;
    }
    return unnamedCode("framebuffer status", static_cast<unsigned>(status));
}

bool hasExtension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = list; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool startsWord = at == list || at[-1] == ' ';
        const bool endsWord = at[length] == '\0' || at[length] == ' ';
        if (startsWord && endsWord) return true;
    }
    return false;
}

// The framebuffer-object entry points, by their core names (OpenGL 3.0 or
// ARB_framebuffer_object) or the EXT ones; opengl32 exports none of them.
struct FramebufferFunctions {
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

    template <typename Function>
    static void get(Function& f, const char* name, const std::string& suffix) {
        f = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(wglGetProcAddress((std::string(name) + suffix).c_str())));
    }

    bool load(const std::string& suffix) {
        get(genFramebuffers, "glGenFramebuffers", suffix);
        get(deleteFramebuffers, "glDeleteFramebuffers", suffix);
        get(bindFramebuffer, "glBindFramebuffer", suffix);
        get(checkFramebufferStatus, "glCheckFramebufferStatus", suffix);
        get(framebufferRenderbuffer, "glFramebufferRenderbuffer", suffix);
        get(genRenderbuffers, "glGenRenderbuffers", suffix);
        get(deleteRenderbuffers, "glDeleteRenderbuffers", suffix);
        get(bindRenderbuffer, "glBindRenderbuffer", suffix);
        get(renderbufferStorage, "glRenderbufferStorage", suffix);
        get(getRenderbufferParameteriv, "glGetRenderbufferParameteriv", suffix);
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && checkFramebufferStatus &&
               framebufferRenderbuffer && genRenderbuffers && deleteRenderbuffers && bindRenderbuffer &&
               renderbufferStorage && getRenderbufferParameteriv;
    }
};

struct Framebuffer {
    GLuint framebuffer = 0, colour = 0, depth = 0;
};

}  // namespace

struct OffscreenContext::Impl {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
    std::string platform = "wgl";
    FramebufferFunctions fbo;
    Framebuffer buffers;
    GLenum depthFormat = 0;  // the one that worked, once one has
    int depthBits = 0;       // what the driver gave for it
    int width = 0, height = 0;

    ~Impl() {
        if (context != nullptr) {
            // Whatever was current on this thread before, it comes back after.
            const HGLRC previous = wglGetCurrentContext();
            const HDC previousDc = wglGetCurrentDC();
            if (wglMakeCurrent(dc, context)) {
                if (fbo.bindFramebuffer != nullptr) {
                    fbo.bindFramebuffer(GL_FRAMEBUFFER, 0);
                    deleteFramebuffer(buffers);
                }
            }
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context);
            if (previous != nullptr && previous != context) wglMakeCurrent(previousDc, previous);
        }
        if (dc != nullptr) ReleaseDC(window, dc);
        if (window != nullptr) DestroyWindow(window);
    }

    void deleteFramebuffer(Framebuffer& b) const {
        if (b.framebuffer != 0) fbo.deleteFramebuffers(1, &b.framebuffer);
        if (b.colour != 0) fbo.deleteRenderbuffers(1, &b.colour);
        if (b.depth != 0) fbo.deleteRenderbuffers(1, &b.depth);
        b = Framebuffer{};
    }

    bool current() const { return wglMakeCurrent(dc, context) != FALSE; }

    void bind() const {
        fbo.bindFramebuffer(GL_FRAMEBUFFER, buffers.framebuffer);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
    }

    GLuint renderbuffer(GLenum format, int w, int h, std::string& reason) const {
        while (glGetError() != GL_NO_ERROR) {
        }
        GLuint name = 0;
        fbo.genRenderbuffers(1, &name);
        fbo.bindRenderbuffer(GL_RENDERBUFFER, name);
        fbo.renderbufferStorage(GL_RENDERBUFFER, format, w, h);
        fbo.bindRenderbuffer(GL_RENDERBUFFER, 0);
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) return name;
        fbo.deleteRenderbuffers(1, &name);
        reason = glErrorName(error);
        return 0;
    }

    // A complete framebuffer of w × h with the context current; false with
    // `reason` set when there is none (nothing is left behind then).
    bool makeFramebuffer(int w, int h, Framebuffer& out, std::string& reason) {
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
        Framebuffer b;
        fbo.genFramebuffers(1, &b.framebuffer);
        fbo.bindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
        b.colour = renderbuffer(GL_RGBA8, w, h, reason);
        bool complete = false;
        if (b.colour != 0) {
            fbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, b.colour);
            glDrawBuffer(GL_COLOR_ATTACHMENT0);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
            for (GLenum format : {GLenum{GL_DEPTH_COMPONENT32}, GLenum{GL_DEPTH_COMPONENT24}}) {
                if (depthFormat != 0 && format != depthFormat) continue;
                b.depth = renderbuffer(format, w, h, reason);
                if (b.depth == 0) continue;
                fbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, b.depth);
                const GLenum status = fbo.checkFramebufferStatus(GL_FRAMEBUFFER);
                if (status == GL_FRAMEBUFFER_COMPLETE) {
                    if (depthFormat == 0) {
                        GLint bits = 0;
                        fbo.bindRenderbuffer(GL_RENDERBUFFER, b.depth);
                        fbo.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &bits);
                        fbo.bindRenderbuffer(GL_RENDERBUFFER, 0);
                        depthBits = bits;
                    }
                    depthFormat = format;
                    complete = true;
                    break;
                }
                reason = framebufferStatusName(status);
                fbo.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
                fbo.deleteRenderbuffers(1, &b.depth);
                b.depth = 0;
            }
        }
        if (!complete) {
            fbo.bindFramebuffer(GL_FRAMEBUFFER, 0);
            deleteFramebuffer(b);
            return false;
        }
        out = b;
        return true;
    }

    // The hidden window and its context, current; false with `reason` set
    // when the system refuses a step.
    bool makeContext(std::string& reason) {
        auto refused = [&reason](const char* step) {
            reason = std::string(step) + ": " + systemText(GetLastError());
            return false;
        };
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.style = CS_OWNDC;
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kClassName;
            return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        }();
        if (!registered) return refused("RegisterClassEx");
        SetLastError(0);
        window = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window == nullptr) return refused("CreateWindowEx");
        dc = GetDC(window);
        if (dc == nullptr) return refused("GetDC");
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.cDepthBits = 24;
        pfd.iLayerType = PFD_MAIN_PLANE;
        SetLastError(0);
        const int format = ChoosePixelFormat(dc, &pfd);
        if (format == 0) return refused("ChoosePixelFormat");
        SetLastError(0);
        if (!SetPixelFormat(dc, format, &pfd)) return refused("SetPixelFormat");
        SetLastError(0);
        context = wglCreateContext(dc);
        if (context == nullptr) return refused("wglCreateContext");
        SetLastError(0);
        if (!current()) return refused("wglMakeCurrent");

        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (version == nullptr) {
            reason = "the context names no OpenGL version";
            return false;
        }
        int major = 0;
        if (std::sscanf(version, "%d", &major) != 1) major = 0;
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        const bool loaded = major >= 3 || hasExtension(extensions, "GL_ARB_framebuffer_object")
                                ? fbo.load("")
                                : hasExtension(extensions, "GL_EXT_framebuffer_object") && fbo.load("EXT");
        if (!loaded) {
            reason = std::string("the OpenGL driver has no framebuffer objects (") + version + ")";
            return false;
        }
        return true;
    }
};

OffscreenContext::OffscreenContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OffscreenContext::~OffscreenContext() = default;

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height, std::string& error) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    auto impl = std::make_unique<Impl>();
    std::string reason;
    if (!impl->makeContext(reason) || !impl->makeFramebuffer(width, height, impl->buffers, reason)) {
        error = kNoContext + reason;
        return nullptr;  // the Impl's destructor releases what it got
    }
    impl->width = width;
    impl->height = height;
    impl->bind();
    error.clear();
    return std::unique_ptr<OffscreenContext>(new OffscreenContext(std::move(impl)));
}

void OffscreenContext::makeCurrent() {
    if (!impl_->current())
        throw ProgramError("The offscreen OpenGL context cannot be made current (" + systemText(GetLastError()) + ").");
    impl_->bind();
}

void OffscreenContext::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    makeCurrent();
    if (width == impl_->width && height == impl_->height) return;
    Framebuffer fresh;
    std::string reason;
    if (!impl_->makeFramebuffer(width, height, fresh, reason)) {
        impl_->bind();
        throw ProgramError("The offscreen view cannot be " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels: " + reason + ".");
    }
    impl_->fbo.bindFramebuffer(GL_FRAMEBUFFER, 0);
    impl_->deleteFramebuffer(impl_->buffers);
    impl_->buffers = fresh;
    impl_->width = width;
    impl_->height = height;
    impl_->bind();
}

int OffscreenContext::width() const { return impl_->width; }
int OffscreenContext::height() const { return impl_->height; }
int OffscreenContext::depthBits() const { return impl_->depthBits; }
const std::string& OffscreenContext::platform() const { return impl_->platform; }

std::vector<std::uint8_t> OffscreenContext::readRgba() const {
    if (!impl_->current())
        throw ProgramError("The offscreen OpenGL context cannot be made current (" + systemText(GetLastError()) + ").");
    impl_->bind();
    const auto w = static_cast<std::size_t>(impl_->width);
    const auto h = static_cast<std::size_t>(impl_->height);
    const std::size_t row = w * 4;
    std::vector<std::uint8_t> pixels(row * h);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFinish();
    glReadPixels(0, 0, impl_->width, impl_->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // OpenGL gives the bottom row first.
    for (std::size_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * row),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * row));
    return pixels;
}

}  // namespace varnisk
