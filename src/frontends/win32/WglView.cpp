#include "win32/WglView.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/Errors.h"
#include "core/Editor.h"
#include "files/SystemText.h"
#include "opengl/ForwardingGl.h"
#include "opengl/WglPixelFormat.h"
#include "preview/Scene.h"

namespace varnisk::win32 {

namespace {

constexpr wchar_t kClassName[] = L"VarniskWglView";
// Posted to the view after a paint whose frame had something to say; the
// LPARAM owns the FrameMessages.
constexpr UINT kShowFrameMessages = WM_APP + 0x57;

HINSTANCE moduleInstance() { return GetModuleHandleW(nullptr); }

// --- timing for the benchmarks (bench/windows-bench.sh) ---
//
// VARNISK_EXIT_AFTER_FIRST_FRAME=1 ends the program once the first frame is
// swapped. VARNISK_BENCH_DRAG=N drags in the view once the first frame is
// there, through the window's own message loop: a press in the middle, N
// moves of 3 pixels (the cursor moved there, the move posted as the mouse
// posts it), each timed until the frame it asked for is swapped, then the
// release; the times go to the file
// VARNISK_BENCH_OUT and the program ends. Without these variables nothing
// of this runs.
constexpr UINT kBenchDragStart = WM_APP + 0x58;
constexpr UINT kBenchDragStep = WM_APP + 0x59;
constexpr UINT kBenchDragEnd = WM_APP + 0x5A;
constexpr UINT_PTR kBenchWatchdog = 0x5742;

struct BenchDrag {
    bool exitAfterFirstFrame = false;
    int steps = 0;
    std::string out;
    int step = -1;         // the move awaiting its frame, or -1
    long long framesAt = 0;  // frames drawn when that move was posted
    std::chrono::steady_clock::time_point posted;
    std::vector<double> ms;
    int x0 = 0, y = 0;
};

BenchDrag& benchDrag() {
    static BenchDrag b = [] {
        BenchDrag d;
        const char* exit = std::getenv("VARNISK_EXIT_AFTER_FIRST_FRAME");
        d.exitAfterFirstFrame = exit != nullptr && std::string_view(exit) == "1";
        if (const char* n = std::getenv("VARNISK_BENCH_DRAG")) d.steps = std::max(0, std::atoi(n));
        if (const char* out = std::getenv("VARNISK_BENCH_OUT")) d.out = out;
        return d;
    }();
    return b;
}

void writeBenchDrag(const BenchDrag& b, const char* error) {
    if (b.out.empty()) return;
    std::FILE* f = std::fopen(b.out.c_str(), "w");
    if (f == nullptr) return;
    std::vector<double> sorted = b.ms;
    std::sort(sorted.begin(), sorted.end());
    std::fprintf(f, "steps %zu\n", sorted.size());
    if (!sorted.empty()) {
        double sum = 0;
        for (double v : sorted) sum += v;
        std::fprintf(f, "median_ms %.3f\nmean_ms %.3f\nmax_ms %.3f\n", sorted[sorted.size() / 2],
                     sum / static_cast<double>(sorted.size()), sorted.back());
    }
    if (error != nullptr) std::fprintf(f, "error %s\n", error);
    std::fclose(f);
}

// The cursor to a point of the window's client area.
void moveCursor(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    SetCursorPos(p.x, p.y);
}

// After every swapped frame.
void benchAfterFrame(HWND hwnd, long long frames) {
    BenchDrag& b = benchDrag();
    if (frames == 1) {
        if (b.steps > 0) PostMessageW(hwnd, kBenchDragStart, 0, 0);
        else if (b.exitAfterFirstFrame) ExitProcess(0);  // the clock stops at the frame, not after the teardown
        return;
    }
    if (b.step < 0 || frames <= b.framesAt) return;
    b.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - b.posted).count());
    ++b.step;
    b.step = b.step < b.steps ? b.step : -1;
    PostMessageW(hwnd, b.step >= 0 ? kBenchDragStep : kBenchDragEnd, 0, 0);
}

// The benchmark's own messages; false for any other.
bool benchMessage(HWND hwnd, UINT message, long long frames) {
    BenchDrag& b = benchDrag();
    switch (message) {
    case kBenchDragStart: {
        RECT client{};
        GetClientRect(hwnd, &client);
        b.x0 = client.right / 2 - 3 * b.steps / 2;
        b.y = client.bottom / 2;
        // The editor reads where the cursor is: it goes there first.
        moveCursor(hwnd, client.right / 2, b.y);
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right / 2, b.y));
        b.step = 0;
        PostMessageW(hwnd, kBenchDragStep, 0, 0);
        return true;
    }
    case kBenchDragStep:
        SetTimer(hwnd, kBenchWatchdog, 5000, nullptr);
        b.framesAt = frames;
        b.posted = std::chrono::steady_clock::now();
        moveCursor(hwnd, b.x0 + 3 * b.step, b.y);
        PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(b.x0 + 3 * b.step, b.y));
        return true;
    case kBenchDragEnd:
        KillTimer(hwnd, kBenchWatchdog);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(b.x0 + 3 * b.steps, b.y));
        writeBenchDrag(b, nullptr);
        PostQuitMessage(0);
        return true;
    default: return false;
    }
}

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

        if (setPreviewPixelFormat(dc_, 32) != nullptr) throwLastError();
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
    case WM_TIMER:
        if (wParam == kBenchWatchdog) {
            KillTimer(hwnd_, kBenchWatchdog);
            writeBenchDrag(benchDrag(), "a move drew no frame within 5 s");
            PostQuitMessage(5);
            return 0;
        }
        break;
    default:
        if (message >= kBenchDragStart && message <= kBenchDragEnd && benchMessage(hwnd_, message, frames_)) return 0;
        break;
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
        benchAfterFrame(hwnd_, frames_);
        if (!said->empty() && PostMessageW(hwnd_, kShowFrameMessages, 0, reinterpret_cast<LPARAM>(said.get()))) {
            said.release();
        }
    }
    EndPaint(hwnd_, &ps);
}

}  // namespace varnisk::win32
