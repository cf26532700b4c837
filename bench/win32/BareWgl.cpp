// The baseline of the Windows window's benchmarks (bench/windows-bench.sh):
// a bare Win32 program of our own with one top-level window and one WGL
// child window, of the preview view's size and pixel format, drawing the
// cockpit car (the shape the editor's first frame shows) from one display
// list. It knows the same variables as Varnisk.exe's view:
//   VARNISK_EXIT_AFTER_FIRST_FRAME=1  ends once the first frame is swapped;
//   VARNISK_BENCH_DRAG=N              then drags N steps of 3 pixels through
//                                     its message loop (each move posted,
//                                     timed until its frame is swapped; a
//                                     move turns the car) and writes the
//                                     times to VARNISK_BENCH_OUT.

#include <windows.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "BareScene.h"
#include "CarDesigns.h"
#include "opengl/WglPixelFormat.h"

namespace {

using namespace varnisk::bench;

// Private messages above WM_APP that drive the drag through the message queue, so each step waits
// behind the paint of the one before.
constexpr UINT kDragStart = WM_APP + 1;
constexpr UINT kDragStep = WM_APP + 2;
constexpr UINT kDragEnd = WM_APP + 3;

// All of the program's state, shared by WinMain and both window procedures in one global.
struct Bare {
    HWND frame = nullptr, view = nullptr;
    HDC dc = nullptr;
    HGLRC rc = nullptr;
    GLuint list = 0;
    // Frames swapped so far. afterFrame treats the first as the start and compares later ones
    // against framesAt.
    long long frames = 0;
    float angle = 0;
    int lastX = 0;
    bool pressed = false;
    // The benchmark's drag.
    bool exitAfterFirstFrame = false;
    int steps = 0;
    std::string out;
    // Index of the drag step being timed, from 0 to steps - 1, or -1 while no step is in flight.
    int step = -1;
    // The frame count when the current step was posted: only a frame swapped after it ends the
    // step's timing.
    long long framesAt = 0;
    std::chrono::steady_clock::time_point posted;
    std::vector<double> ms;
    int x0 = 0, y = 0;
};
Bare bare;

// Does nothing without an output path or when the file cannot be opened. With four sorted times
// the median written is the third, at index 4 / 2 = 2. The mean and max follow, and an error line
// is written only when one is given.
void writeTimes(const char* error) {
    if (bare.out.empty()) return;
    std::FILE* f = std::fopen(bare.out.c_str(), "w");
    if (f == nullptr) return;
    std::vector<double> sorted = bare.ms;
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

// Builds the camera on GL's own projection stack, reads the result back and hands it to
// compileBareList, which reloads it on every call. The model-view matrix is left for the turn
// applied each frame.
void setUp() {
    bareSetup();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 35 degree vertical field, 4:3 aspect and depth from 30 to 40000. The translate and rotate
    // that follow go onto the projection too, moving the scene 1400 units away and 60 down and
    // turning it 150 degrees about y.
    gluPerspective(35, 4.0 / 3.0, 30, 40000);
    glTranslated(0, -60, -1400);
    glRotated(150, 0, 1, 0);
    std::array<double, 16> projection{};
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    glMatrixMode(GL_MODELVIEW);
    bare.list = compileBareList(meshOf(varnisk::gamegen::cockpitCarShape()), projection, {0.8f, 0.1f, 0.1f, 1});
}

// SetCursorPos takes screen coordinates, so the client point is converted first.
void moveCursor(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    SetCursorPos(p.x, p.y);
}

// Runs after each swap. The first frame either starts the drag or ends the process, and later
// frames close the current step. With steps = 2, the frame after step 0 records a time and posts
// step 1. The frame after step 1 records again; step becomes 2, which is not below 2, so it turns
// to -1 and kDragEnd is posted.
void afterFrame() {
    if (bare.frames == 1) {
        if (bare.steps > 0) PostMessageW(bare.view, kDragStart, 0, 0);
        else if (bare.exitAfterFirstFrame) ExitProcess(0);  // the clock stops at the frame, not after the teardown
        return;
    }
    // Paints before the drag starts, after it ends, or from before the step was posted are not
    // timed.
    if (bare.step < 0 || bare.frames <= bare.framesAt) return;
    bare.ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - bare.posted).count());
    ++bare.step;
    bare.step = bare.step < bare.steps ? bare.step : -1;
    PostMessageW(bare.view, bare.step >= 0 ? kDragStep : kDragEnd, 0, 0);
}

LRESULT CALLBACK viewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // A nonzero result tells Windows the background is erased, so nothing is painted over the GL
    // frame before it is drawn.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        // WM_SIZE also arrives during CreateWindowEx, before the context exists; WinMain sets the
        // viewport itself afterwards.
        if (bare.rc != nullptr) glViewport(0, 0, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // One degree of turn per pixel dragged, applied on the model-view matrix, which the
        // display list leaves untouched.
        glRotatef(bare.angle, 0, 1, 0);
        bareFrame(bare.list);
        SwapBuffers(bare.dc);
        ++bare.frames;
        EndPaint(hwnd, &ps);
        afterFrame();
        return 0;
    }
    case WM_LBUTTONDOWN:
        bare.pressed = true;
        // The cast through short keeps x negative when the captured mouse is left of the window.
        bare.lastX = static_cast<short>(LOWORD(lParam));
        SetCapture(hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (bare.pressed) {
            const int x = static_cast<short>(LOWORD(lParam));
            bare.angle += static_cast<float>(x - bare.lastX);
            bare.lastX = x;
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
        bare.pressed = false;
        ReleaseCapture();
        return 0;
    case kDragStart: {
        RECT client{};
        GetClientRect(hwnd, &client);
        // Centres the drag on the client area: with width 320 and 10 steps, x0 = 160 - 15 = 145
        // and the last move reaches 145 + 27 = 172. The press is posted before step 0, so it is
        // handled first.
        bare.x0 = client.right / 2 - 3 * bare.steps / 2;
        bare.y = client.bottom / 2;
        moveCursor(hwnd, client.right / 2, bare.y);  // as Varnisk.exe's drag does
        PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right / 2, bare.y));
        bare.step = 0;
        PostMessageW(hwnd, kDragStep, 0, 0);
        return 0;
    }
    case kDragStep:
        // The timer starts before the move is posted. The move invalidates the view, and the paint
        // that follows ends the step in afterFrame.
        bare.framesAt = bare.frames;
        bare.posted = std::chrono::steady_clock::now();
        moveCursor(hwnd, bare.x0 + 3 * bare.step, bare.y);
        PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(bare.x0 + 3 * bare.step, bare.y));
        return 0;
    case kDragEnd:
        // Sent rather than posted so the button is released before the times are written and the
        // loop is told to end.
        SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(bare.x0 + 3 * bare.steps, bare.y));
        writeTimes(nullptr);
        PostQuitMessage(0);
        return 0;
    default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Closing the top-level window ends the message loop.
LRESULT CALLBACK frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Reports the failing step with the system's last error code and gives exit code 2.
int fail(const char* step) {
    std::fprintf(stderr, "%s failed (%lu)\n", step, GetLastError());
    return 2;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const char* exit = std::getenv("VARNISK_EXIT_AFTER_FIRST_FRAME");
    // Only the exact value 1 turns it on.
    bare.exitAfterFirstFrame = exit != nullptr && std::string_view(exit) == "1";
    // A negative value, or text atoi cannot read, gives 0 steps and so no drag.
    if (const char* n = std::getenv("VARNISK_BENCH_DRAG")) bare.steps = std::max(0, std::atoi(n));
    if (const char* out = std::getenv("VARNISK_BENCH_OUT")) bare.out = out;

    WNDCLASSEXW frameClass{};
    frameClass.cbSize = sizeof frameClass;
    frameClass.lpfnWndProc = frameProc;
    frameClass.hInstance = instance;
    frameClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frameClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    frameClass.lpszClassName = L"VarniskBareFrame";
    // The view class copies the frame's but has its own procedure and no background brush.
    // CS_OWNDC keeps the device context the GL context is made on as the window's own for its
    // whole life.
    WNDCLASSEXW viewClass = frameClass;
    viewClass.style = CS_OWNDC;
    viewClass.lpfnWndProc = viewProc;
    viewClass.hbrBackground = nullptr;
    viewClass.lpszClassName = L"VarniskBareView";
    if (!RegisterClassExW(&frameClass) || !RegisterClassExW(&viewClass)) return fail("RegisterClassEx");

    // The main window's client size and the preview's place in it.
    RECT r{0, 0, 611, 430};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // Grows the rectangle from the wanted client size to the outer window size for this style.
    AdjustWindowRect(&r, style, FALSE);
    bare.frame = CreateWindowExW(0, L"VarniskBareFrame", L"Bare WGL", style, CW_USEDEFAULT, CW_USEDEFAULT,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (bare.frame == nullptr) return fail("CreateWindowEx");
    bare.view = CreateWindowExW(0, L"VarniskBareView", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                277, 59, 320, 239, bare.frame, nullptr, instance, nullptr);
    if (bare.view == nullptr) return fail("CreateWindowEx (view)");
    bare.dc = GetDC(bare.view);
    // Any non-null result is treated as failure.
    if (varnisk::setPreviewPixelFormat(bare.dc, 32) != nullptr) return fail("SetPixelFormat");
    bare.rc = wglCreateContext(bare.dc);
    if (bare.rc == nullptr || !wglMakeCurrent(bare.dc, bare.rc)) return fail("wglCreateContext");
    // Matches the view's client size, since the WM_SIZE that came during creation found no
    // context.
    glViewport(0, 0, 320, 239);
    setUp();

    ShowWindow(bare.frame, SW_SHOWNORMAL);
    UpdateWindow(bare.frame);
    MSG msg;
    // GetMessage returns 0 on WM_QUIT and -1 on error; either ends the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(bare.rc);
    DestroyWindow(bare.frame);
    return static_cast<int>(msg.wParam);
}
