#pragma once

#include <windows.h>

namespace varnisk {

// Chooses the preview's pixel format for a window's DC and sets it: RGBA in
// 32 bits, double-buffered, with a depth buffer of up to `depthBits` (the
// driver gives the most it has up to that). Null once it is set; else the
// call that failed ("ChoosePixelFormat" or "SetPixelFormat"), GetLastError
// saying why. Header-only, so that a bare program can share it.
inline const char* setPreviewPixelFormat(HDC dc, BYTE depthBits) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = depthBits;
    pfd.iLayerType = PFD_MAIN_PLANE;
    SetLastError(0);
    const int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0) return "ChoosePixelFormat";
    SetLastError(0);
    if (!SetPixelFormat(dc, format, &pfd)) return "SetPixelFormat";
    return nullptr;
}

}  // namespace varnisk
