#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "preview/SceneState.h"

namespace varnisk {

class Editor;
class ForwardingGl;

namespace win32 {

// The preview's view in the Windows window: a child window with its own
// device context and a WGL compatibility context (RGBA, double-buffered, 32
// colour bits, the deepest depth buffer up to 32 bits, no stencil). It runs
// the scene's set-up once as it is created, asking for the first frame, and
// keeps the default projection on every resize. Every WM_PAINT draws the
// frame the editor planned last and changes nothing of the editor; what the
// frame's reads had to say is shown after the paint.
class WglView {
public:
    // Makes the child window under `parent` at `bounds` (client pixels of the
    // parent). When no context can be had, the set-up fails as an operation
    // of the editor: the platform's error for the failing call, or
    // "Erzeugung des Renderingkontexts schlug fehl.".
    WglView(Editor& editor, std::string ownDataDir, HWND parent, RECT bounds);
    ~WglView();
    WglView(const WglView&) = delete;
    WglView& operator=(const WglView&) = delete;

    HWND hwnd() const { return hwnd_; }

    // Asks for a repaint (the window's paint draws the editor's latest plan).
    void requestFrame();
    // Moves and sizes the child window; the projection follows.
    void setBounds(RECT bounds);

    // The frame as the view shows it: width × height pixels of four bytes
    // (R, G, B, A), the top row first. Empty when the view has no context.
    std::vector<std::uint8_t> readFrame(int& width, int& height);

    // The mouse messages of the view's window (buttons, moves, the wheel),
    // as the window procedure got them; the form window relays them to the
    // view's control and takes the mouse capture.
    std::function<void(UINT message, WPARAM wParam, LPARAM lParam)> onMouse;

    long long framesDrawn() const { return frames_; }
    const SceneState& scene() const { return scene_; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void release();

    Editor& editor_;
    std::string ownDataDir_;
    HWND hwnd_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC rc_ = nullptr;
    std::unique_ptr<ForwardingGl> gl_;
    SceneState scene_;
    bool ready_ = false;
    long long frames_ = 0;
};

}  // namespace win32
}  // namespace varnisk
