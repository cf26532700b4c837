#include "win32/WglView.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/Errors.h"
#include "core/Editor.h"
#include "files/SystemText.h"
#include "opengl/ForwardingGl.h"
#include "preview/Scene.h"

namespace varnisk::win32 {

namespace {

constexpr wchar_t kClassName[] = L"VarniskWglView";
// Posted to the view after a paint whose frame had something to say; the
// LPARAM owns the FrameMessages.
constexpr UINT kShowFrameMessages = WM_APP + 0x57;

HINSTANCE moduleInstance() { return GetModuleHandleW(nullptr); }

// The system's text for the last error of a failing call, as an error of
// the program. Without a text the context simply could not be made.
[[noreturn]] void throwLastError() {
    const DWORD code = GetLastError();
    std::wstring text;
    if (code != 0) {
        wchar_t* buffer = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
            0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        if (length != 0 && buffer != nullptr) text.assign(buffer, length);
        if (buffer != nullptr) LocalFree(buffer);
        while (!text.empty() && std::wstring_view(L"\r\n ").find(text.back()) != std::wstring_view::npos) {
            text.pop_back();
        }
    }
    if (text.empty()) throw ProgramError("Erzeugung des Renderingkontexts schlug fehl.");
    throw ProgramError(narrow(text));
}

bool isMouseMessage(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: return true;
    default: return false;
    }
}

}  // namespace

WglView::WglView(Editor& editor, std::string ownDataDir, HWND parent, RECT bounds)
    : editor_(editor), ownDataDir_(std::move(ownDataDir)), gl_(std::make_unique<ForwardingGl>()) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // Its own device context: the pixel format is set once and stays.
        wc.style = CS_OWNDC | CS_DBLCLKS;
        wc.lpfnWndProc = &WglView::windowProc;
        wc.hInstance = moduleInstance();
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = nullptr;  // the frame covers every pixel
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    // The window was made with its view; without a context there is nothing
    // to draw in, and the program says so.
    editor_.dispatch([&] {
        if (!registered) throwLastError();
        const int width = std::max<int>(bounds.right - bounds.left, 0);
        const int height = std::max<int>(bounds.bottom - bounds.top, 0);
        hwnd_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                bounds.left, bounds.top, width, height, parent, nullptr, moduleInstance(), this);
        if (hwnd_ == nullptr) throwLastError();
        dc_ = GetDC(hwnd_);
        if (dc_ == nullptr) throwLastError();

        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.cDepthBits = 32;  // the driver gives the most it has up to that
        pfd.cStencilBits = 0;
        pfd.cAccumBits = 0;
        pfd.cAuxBuffers = 0;
        pfd.iLayerType = PFD_MAIN_PLANE;
        SetLastError(0);
        const int format = ChoosePixelFormat(dc_, &pfd);
        if (format == 0) throwLastError();
        SetLastError(0);
        if (!SetPixelFormat(dc_, format, &pfd)) throwLastError();
        SetLastError(0);
        rc_ = wglCreateContext(dc_);
        if (rc_ == nullptr) throwLastError();
        SetLastError(0);
        if (!wglMakeCurrent(dc_, rc_)) throwLastError();

        RECT client{};
        GetClientRect(hwnd_, &client);
        setUpView(editor_, scene_, *gl_, client.right - client.left, client.bottom - client.top, ownDataDir_);
        ready_ = true;
        editor_.requestFrame();  // the first frame
    });
    // An unreadable tread texture ends the program.
    if (editor_.terminated()) PostQuitMessage(editor_.exitCode());
}

WglView::~WglView() {
    if (hwnd_ != nullptr) {
        DestroyWindow(hwnd_);  // WM_DESTROY releases the scene and the context
    } else {
        release();
    }
}

void WglView::release() {
    if (rc_ != nullptr) {
        if (ready_ && wglMakeCurrent(dc_, rc_)) {
            releaseScene(scene_, *gl_);
        }
        if (ready_) editor_.viewReleased();
        ready_ = false;
        if (wglGetCurrentContext() == rc_) wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc_);
        rc_ = nullptr;
    }
    if (dc_ != nullptr && hwnd_ != nullptr) ReleaseDC(hwnd_, dc_);
    dc_ = nullptr;
}

void WglView::requestFrame() {
    if (hwnd_ != nullptr) InvalidateRect(hwnd_, nullptr, FALSE);
}

void WglView::setBounds(RECT bounds) {
    if (hwnd_ == nullptr) return;
    MoveWindow(hwnd_, bounds.left, bounds.top, std::max<int>(bounds.right - bounds.left, 0),
               std::max<int>(bounds.bottom - bounds.top, 0), TRUE);
}

std::vector<std::uint8_t> WglView::readFrame(int& width, int& height) {
    width = height = 0;
    if (!ready_ || hwnd_ == nullptr || !wglMakeCurrent(dc_, rc_)) return {};
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    if (w <= 0 || h <= 0) return {};
    // The shown frame again, into the back buffer (a child window's front
    // buffer may live where the context cannot read it); what it had to say
    // was shown with the frame.
    (void)drawFrame(editor_, scene_, *gl_);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const std::size_t row = 4 * static_cast<std::size_t>(w);
    std::vector<std::uint8_t> bottomFirst(row * static_cast<std::size_t>(h));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
    std::vector<std::uint8_t> pixels(bottomFirst.size());
    for (int y = 0; y < h; ++y) {
        std::memcpy(pixels.data() + row * static_cast<std::size_t>(y),
                    bottomFirst.data() + row * static_cast<std::size_t>(h - 1 - y), row);
    }
    width = w;
    height = h;
    return pixels;
}

LRESULT CALLBACK WglView::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* view = static_cast<WglView*>(create->lpCreateParams);
        view->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    }
    auto* view = reinterpret_cast<WglView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (view == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        view->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return view->handle(message, wParam, lParam);
}

LRESULT WglView::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND: return 1;  // the frame covers every pixel: no flicker
    case WM_PAINT: paint(); return 0;
    case WM_SIZE:
        if (ready_ && wglMakeCurrent(dc_, rc_)) {
            applyProjection(*gl_, LOWORD(lParam), HIWORD(lParam));
        }
        return 0;
    case kShowFrameMessages: {
        // A message box runs a message loop of its own: it opens after the
        // paint, never inside it.
        std::unique_ptr<FrameMessages> said(reinterpret_cast<FrameMessages*>(lParam));
        if (said) said->showOn(editor_.ui);
        return 0;
    }
    case WM_DESTROY: {
        // What was still to be shown goes with the window.
        MSG pending;
        while (PeekMessageW(&pending, hwnd_, kShowFrameMessages, kShowFrameMessages, PM_REMOVE)) {
            delete reinterpret_cast<FrameMessages*>(pending.lParam);
        }
        release();
        return 0;
    }
    default: break;
    }
    if (isMouseMessage(message)) {
        if (onMouse) onMouse(message, wParam, lParam);
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void WglView::paint() {
    PAINTSTRUCT ps;
    BeginPaint(hwnd_, &ps);
    if (ready_ && wglMakeCurrent(dc_, rc_)) {
        auto said = std::make_unique<FrameMessages>(drawFrame(editor_, scene_, *gl_));
        SwapBuffers(dc_);
        ++frames_;
        if (!said->empty() && PostMessageW(hwnd_, kShowFrameMessages, 0, reinterpret_cast<LPARAM>(said.get()))) {
            said.release();
        }
    }
    EndPaint(hwnd_, &ps);
}

}  // namespace varnisk::win32
