/*
 * Creates the preview's offscreen OpenGL context on Windows. OffscreenContext::create builds a
 * WglContext and calls makeContext, which registers a window class once, opens a hidden one-pixel
 * popup window and sets the preview pixel format on its device context. makeContext then creates a
 * WGL context, makes it current and loads the framebuffer functions through wglGetProcAddress.
 * After that, create sizes the framebuffer to the requested picture. When a step is refused, a
 * reason is stored and create returns null; the partly built WglContext then frees whatever it
 * obtained in its destructor, restoring any context that was current on the thread before.
 */
#include "opengl/OffscreenContextImpl.h"

#include <windows.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "files/SystemText.h"
#include "opengl/WglPixelFormat.h"

// The preview's headless host on Windows, which has no OpenGL context
// without a window: a hidden window of its own with a WGL context, drawing
// into a framebuffer object of the size asked for (the window itself stays
// one pixel).

namespace varnisk {

namespace {

constexpr const char* kNoContext = "no OpenGL context in a hidden window: ";
constexpr wchar_t kClassName[] = L"VarniskOffscreenGl";

// Code 0 gets words of its own, and a trailing full stop is also cut, so the text can end the
// longer kNoContext message.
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

}  // namespace

// Each handle stays null until its step succeeds, so the destructor frees only what was made, in
// the order context, device context, window.
struct WglContext final : OffscreenContext::Impl {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;

    WglContext() { platform = "wgl"; }

    ~WglContext() override {
        if (context != nullptr) {
            // Whatever was current on this thread before, it comes back after.
            const HGLRC previous = wglGetCurrentContext();
            const HDC previousDc = wglGetCurrentDC();
            // The framebuffer's objects are released only while this context is current; if it
            // cannot be made current, that release is skipped.
            if (wglMakeCurrent(dc, context)) framebuffer.release();
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context);
            // The check against context keeps the just-deleted context from being made current
            // again.
            if (previous != nullptr && previous != context) wglMakeCurrent(previousDc, previous);
        }
        if (dc != nullptr) ReleaseDC(window, dc);
        if (window != nullptr) DestroyWindow(window);
    }

    // Reads the thread's last error when called, so it must follow the failing call directly.
    std::string lastError() const override { return systemText(GetLastError()); }

    bool current() const override { return wglMakeCurrent(dc, context) != FALSE; }

    // The hidden window and its context, current; false with `reason` set
    // when the system refuses a step.
    bool makeContext(std::string& reason) {
        // Captures GetLastError at the point of failure and returns false, so each step can end
        // makeContext in a single line.
        auto refused = [&reason](const char* step) {
            reason = std::string(step) + ": " + systemText(GetLastError());
            return false;
        };
        // Registration runs once per process; a class that is already registered also counts as
        // success.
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
        // Clearing the error first means that a call failing without setting one gives "the system
        // gives no reason" instead of a stale code.
        SetLastError(0);
        window = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window == nullptr) return refused("CreateWindowEx");
        dc = GetDC(window);
        if (dc == nullptr) return refused("GetDC");
        if (const char* step = setPreviewPixelFormat(dc, 24)) return refused(step);
        SetLastError(0);
        context = wglCreateContext(dc);
        if (context == nullptr) return refused("wglCreateContext");
        SetLastError(0);
        if (!current()) return refused("wglMakeCurrent");

        // wglGetProcAddress needs a current context, so loading comes last; its PROC result is
        // cast through void(*)() to the framebuffer's function type.
        return framebuffer.load(
            [](const char* name) {
                return reinterpret_cast<OffscreenFramebuffer::Function>(
                    reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
            },
            reason);
    }
};

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height, std::string& error) {
    // A size below 1 becomes 1, e.g. a request for 0 x 0 gets a 1 x 1 framebuffer.
    width = std::max(width, 1);
    height = std::max(height, 1);
    auto impl = std::make_unique<WglContext>();
    std::string reason;
    // Short-circuit evaluation means setSize runs only after makeContext has made the context
    // current.
    if (!impl->makeContext(reason) || !impl->framebuffer.setSize(width, height, reason)) {
        error = kNoContext + reason;
        return nullptr;  // the Impl's destructor releases what it got
    }
    error.clear();
    return std::unique_ptr<OffscreenContext>(new OffscreenContext(std::move(impl)));
}

}  // namespace varnisk
