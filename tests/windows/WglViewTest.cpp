// The preview's WGL view as the Windows window holds it: a child window of a
// top-level window, on a generated game, its frames read back and probed
// pixel by pixel. Needs a display (Wine on Xvfb).

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <tuple>
#include <vector>

#include "TextureImages.h"
#include "win32/WglView.h"
#include "../gamedata/TestGame.h"

using namespace varnisk;
using namespace varnisk::testgame;
using varnisk::win32::WglView;

namespace {

// Runs the thread's messages (paints included) until `done` or 10 seconds.
bool pumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (!done()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

HWND makeTopLevel(int width, int height) {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = L"VarniskWglTestFrame";
        return RegisterClassExW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    RECT r{0, 0, width, height};
    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    AdjustWindowRect(&r, style, FALSE);
    HWND hwnd = CreateWindowExW(0, L"VarniskWglTestFrame", L"Varnisk WGL test", style | WS_VISIBLE, 0, 0,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    EXPECT_NE(hwnd, nullptr);
    return hwnd;
}

struct Pixel {
    int r, g, b;
};
struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Pixel at(int x, int y) const {
        const std::size_t i = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    int count(int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += test(at(x, y)) ? 1 : 0;
        return n;
    }
};

bool isSky(Pixel p) { return std::abs(p.r - 217) <= 2 && std::abs(p.g - 240) <= 2 && std::abs(p.b - 255) <= 2; }
bool isRed(Pixel p) { return p.r > 60 && p.r > 2 * p.g && p.r > 2 * p.b; }

// A generated game imported, the shipped textures in the start directory and
// a top-level window to hold the view.
struct WglOnAGame : ::testing::Test {
    TempFolder dir;
    fs::path game = dir.path / "game";
    fs::path start = dir.path / "start";
    ScriptedUi ui;
    MemoryRegistry registry{game.string()};
    std::unique_ptr<Editor> editor;
    HWND frame = nullptr;

    void SetUp() override {
        gg::writeGame(game, gg::GameSpec{});
        texgen::writeTextureFolder((start / "CamTextures").string());
        editor = std::make_unique<Editor>(ui, registry, Editor::Options{start.string()});
        ASSERT_TRUE(editor->startUp());
        frame = makeTopLevel(640, 480);
    }
    void TearDown() override {
        if (frame != nullptr && IsWindow(frame)) DestroyWindow(frame);
    }
    RECT viewBounds() const {
        const Rect b = editor->main.get("GLView").bounds;
        return {b.left, b.top, b.left + b.width, b.top + b.height};
    }
    Frame read(WglView& view) {
        Frame f;
        f.rgba = view.readFrame(f.width, f.height);
        return f;
    }
    void edit(const char* name, const char* text) {
        editor->dispatch([&] { editor->main.userEdit(editor->main.get(name), text); });
    }
};

}  // namespace

// Set up as it is made, then one frame for every repaint asked for, drawn as
// the selected camera sees the car: sky above, the car in the middle.
TEST_F(WglOnAGame, DrawsTheCarAsTheCameraSeesIt) {
    WglView view(*editor, start.string(), frame, viewBounds());
    ASSERT_NE(view.hwnd(), nullptr);
    EXPECT_TRUE(editor->viewOpen);
    ASSERT_TRUE(pumpUntil([&] { return view.framesDrawn() > 0; }));
    EXPECT_TRUE(view.scene().view);
    EXPECT_EQ(view.scene().lastFrame.row, 105);
    EXPECT_TRUE(ui.errors().empty()) << ui.errors().front();

    // Red arms, and camera 3 behind the car.
    editor->dispatch([&] { editor->main.setColour(editor->main.get("PanelAC0"), 0x0000FF); });
    editor->dispatch([&] { editor->main.userClick(editor->main.get("PanelAC0")); });
    for (auto [name, text] : {std::pair{"LMDEdit3", "0"}, {"LMDEdit23", "150"}, {"LMDEdit13", "-500"},
                              {"LMDEdit33", "0"}, {"LMDEdit43", "-15"}, {"LMDEdit53", "0"}}) {
        edit(name, text);
    }
    editor->drag.PressedCamField = "LMDEdit3";
    const long long before = view.framesDrawn();
    edit("LMDEdit3", "1");
    view.requestFrame();
    ASSERT_TRUE(pumpUntil([&] { return view.framesDrawn() > before; }));
    EXPECT_EQ(view.scene().lastFrame.row, 3);

    const Frame f = read(view);
    const RECT b = viewBounds();
    ASSERT_EQ(f.width, b.right - b.left);
    ASSERT_EQ(f.height, b.bottom - b.top);
    // The top rows are sky (but for a pole by the track); the middle third
    // is mostly something else.
    EXPECT_TRUE(isSky(f.at(2, 2)));
    EXPECT_GT(f.count(0, 0, f.width, 3, isSky), 3 * f.width * 9 / 10);
    const int middle = (f.width / 3) * (f.height / 3);
    EXPECT_LT(f.count(f.width / 3, f.height / 3, 2 * f.width / 3, 2 * f.height / 3, isSky), middle / 2);
    EXPECT_GT(f.count(0, 0, f.width, f.height, isRed), 2000);
    EXPECT_TRUE(ui.errors().empty()) << ui.errors().front();
}

// The view follows its bounds: the frame read back has the new size and the
// projection keeps the picture whole (sky above, not sky below).
TEST_F(WglOnAGame, FollowsItsBounds) {
    WglView view(*editor, start.string(), frame, viewBounds());
    ASSERT_TRUE(pumpUntil([&] { return view.framesDrawn() > 0; }));
    for (auto [w, h] : {std::pair{200, 150}, {500, 300}, {1, 1}}) {
        view.setBounds({10, 20, 10 + w, 20 + h});
        view.requestFrame();
        const long long before = view.framesDrawn();
        ASSERT_TRUE(pumpUntil([&] { return view.framesDrawn() > before; })) << w << "x" << h;
        const Frame f = read(view);
        EXPECT_EQ(f.width, w);
        EXPECT_EQ(f.height, h);
        if (h < 100) continue;
        EXPECT_TRUE(isSky(f.at(w / 2, 1))) << w << "x" << h;
        EXPECT_LT(f.count(0, h - 10, w, h, isSky), 10 * w / 2) << w << "x" << h;
    }
}

// Every mouse message of the view reaches onMouse as it came, in order.
TEST_F(WglOnAGame, RelaysItsMouseMessages) {
    WglView view(*editor, start.string(), frame, viewBounds());
    std::vector<std::tuple<UINT, WPARAM, LPARAM>> got;
    view.onMouse = [&](UINT m, WPARAM w, LPARAM l) { got.emplace_back(m, w, l); };
    const std::vector<std::tuple<UINT, WPARAM, LPARAM>> sent{
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)},  {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 9)},
        {WM_LBUTTONUP, 0, MAKELPARAM(7, 9)},            {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 2)},
        {WM_RBUTTONUP, 0, MAKELPARAM(1, 2)},            {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 3)},
        {WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(4, 4)}, {WM_MBUTTONUP, 0, MAKELPARAM(4, 4)},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(300, 200)},
    };
    for (const auto& [m, w, l] : sent) SendMessageW(view.hwnd(), m, w, l);
    EXPECT_EQ(got, sent);
}

// The view goes with its window: the scene released, the editor told, and
// nothing left to read.
TEST_F(WglOnAGame, IsReleasedWithItsWindow) {
    WglView view(*editor, start.string(), frame, viewBounds());
    ASSERT_TRUE(pumpUntil([&] { return view.framesDrawn() > 0; }));
    ASSERT_TRUE(editor->viewOpen);
    DestroyWindow(frame);
    frame = nullptr;
    EXPECT_EQ(view.hwnd(), nullptr);
    EXPECT_FALSE(editor->viewOpen);
    int w = -1, h = -1;
    EXPECT_TRUE(view.readFrame(w, h).empty());
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// A view that cannot be made fails as an operation of the editor, with the
// system's words for the failing call; the editor has no view.
TEST_F(WglOnAGame, AViewThatCannotBeMadeIsAnErrorOfTheEditor) {
    WglView view(*editor, start.string(), reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7ffe)), viewBounds());
    EXPECT_EQ(view.hwnd(), nullptr);
    EXPECT_FALSE(editor->viewOpen);
    ASSERT_EQ(ui.errors().size(), 1u);
    EXPECT_FALSE(ui.errors().front().empty());
    int w = -1, h = -1;
    EXPECT_TRUE(view.readFrame(w, h).empty());
    view.requestFrame();  // nothing to repaint, and no crash
    view.setBounds({0, 0, 10, 10});
}

// What a frame's reads have to say (here: an archive that is no archive) is
// shown once the paint is over, never from inside it, where a message box's
// own message loop would paint again.
TEST_F(WglOnAGame, ShowsWhatAFrameSaidAfterThePaint) {
    WglView view(*editor, start.string(), frame, viewBounds());
    ASSERT_TRUE(pumpUntil([&] { return view.framesDrawn() > 0; }));
    const fs::path bad = game / "damaged.wad";
    writeBytes(bad, Bytes{1, 2, 3});
    editor->ManualWadPath = bad.string();
    editor->CurrentCamField = 3;
    ASSERT_TRUE(editor->dispatch([&] { editor->planFrameNow(); }));
    const std::size_t before = ui.messages().size();
    const long long frames = view.framesDrawn();
    view.requestFrame();
    UpdateWindow(view.hwnd());  // the paint, at once
    ASSERT_EQ(view.framesDrawn(), frames + 1);
    EXPECT_EQ(ui.messages().size(), before);
    ASSERT_TRUE(pumpUntil([&] { return ui.messages().size() >= before + 2; }));
    EXPECT_NE(ui.messages()[before].find("Car shapes won't be displayed."), std::string::npos) << ui.messages()[before];
    EXPECT_EQ(ui.messages().size(), before + 2);
}
