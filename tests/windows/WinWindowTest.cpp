// The Windows window under Wine (with an X display): the editor on a
// generated game, its four windows as the program makes them, driven through
// the messages the system sends a window as a person uses it.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameGenerator.h"
#include "TextureImages.h"
#include "base/CodePage.h"
#include "core/Editor.h"
#include "files/SystemText.h"
#include "core/MainFrame.h"
#include "registry/Registry.h"
#include "ui/ScriptedUi.h"
#include "win32/WinFormWindow.h"

using namespace varnisk;
using varnisk::win32::WinFormWindow;

namespace {

std::filesystem::path scratch(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("varnisk-win-window-" + std::to_string(GetCurrentProcessId()) + "-" + name);
}

// A start directory whose CamTextures holds the shipped textures, and a
// generated game, written once for the whole run.
const std::string& startDir() {
    static const std::string dir = [] {
        const auto folder = scratch("start");
        texgen::writeTextureFolder((folder / "CamTextures").string());
        return folder.string();
    }();
    return dir;
}

const std::filesystem::path& gameFolder() {
    static const std::filesystem::path folder = [] {
        const auto f = scratch("game");
        std::filesystem::remove_all(f);
        gamegen::writeGame(f, gamegen::GameSpec{});
        return f;
    }();
    return folder;
}

std::wstring textOf(HWND hwnd) {
    wchar_t buffer[512] = {};
    GetWindowTextW(hwnd, buffer, 511);
    return buffer;
}

// A text of the program (code page 1252) as the system shows it.
std::wstring wide(const std::string& text) { return widen(cp1252ToUtf8(text)); }

// The editor on a fresh copy of the generated game, with its four windows;
// the main window shown.
struct WinWindows : ::testing::Test {
    std::filesystem::path game = [] {
        const auto copy = scratch("copy");
        std::filesystem::remove_all(copy);
        std::filesystem::copy(gameFolder(), copy, std::filesystem::copy_options::recursive);
        return copy;
    }();
    ScriptedUi ui;
    MemoryRegistry registry{game.string()};
    Editor editor{ui, registry, {startDir()}};
    WinFormWindow main{editor, editor.main, WinFormWindow::OnClose::EndProgram};
    WinFormWindow credits{editor, editor.credits, WinFormWindow::OnClose::HideForm};
    WinFormWindow save{editor, editor.save, WinFormWindow::OnClose::HideForm};
    WinFormWindow changes{editor, editor.changesForm, WinFormWindow::OnClose::HideForm};
    bool quit = false;

    void SetUp() override {
        ASSERT_TRUE(editor.startUp());
        editor.dispatch([&] { editor.main.show(); });
        pump();
        ASSERT_TRUE(IsWindowVisible(main.hwnd()));
    }
    void TearDown() override {
        BYTE keys[256] = {};
        SetKeyboardState(keys);
    }

    // Runs the messages waiting, as the program's loop does.
    void pump() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                quit = true;
                continue;
            }
            if (WinFormWindow::preTranslate(m)) continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    Control& control(const char* name) { return editor.main.get(name); }
    HWND handle(const char* name) {
        HWND h = main.handleFor(name);
        EXPECT_NE(h, nullptr) << name;
        return h;
    }
    // A key as the message loop gets it, with the modifiers held.
    void keyDown(HWND to, UINT vk, bool ctrl = false, bool shift = false) {
        BYTE keys[256] = {};
        if (ctrl) keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
        if (shift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
        SetKeyboardState(keys);
        MSG m{to, WM_KEYDOWN, vk, 1, GetTickCount(), {}};
        if (!WinFormWindow::preTranslate(m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        BYTE none[256] = {};
        SetKeyboardState(none);
        pump();
    }
    void typeChar(HWND to, wchar_t ch) {
        SendMessageW(to, WM_CHAR, ch, 1);
        pump();
    }
    void notify(HWND child, UINT code) {
        SendMessageW(GetParent(child), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(child), code), reinterpret_cast<LPARAM>(child));
        pump();
    }
    void selectTab(int index) {
        HWND tabs = handle("Onglets");
        SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
        NMHDR header{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
        SendMessageW(GetParent(tabs), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
        pump();
    }
};

RECT scaled(Rect b) {
    const double s = WinFormWindow::scale();
    auto px = [s](int units) { return static_cast<LONG>(std::lround(units * s)); };
    return {px(b.left), px(b.top), px(b.left + b.width), px(b.top + b.height)};
}

}  // namespace

// Every control of the main form has its child window, under its parent's,
// at its bounds times the scale; the kinds are the system's controls or the
// window's own.
TEST_F(WinWindows, EveryControlOfTheMainFormHasAChildWindowAtItsScaledBounds) {
    int checked = 0;
    for (const auto& owned : editor.main.controls()) {
        const Control& c = *owned;
        const std::string name = c.name.empty() ? "(unnamed " + c.caption + ")" : c.name;
        HWND h = main.handleFor(c);
        ASSERT_NE(h, nullptr) << name;
        const HWND parent = c.parent == nullptr ? main.hwnd() : main.handleFor(*c.parent);
        if (c.kind == ControlKind::Page) {
            EXPECT_EQ(GetParent(h), main.handleFor(*c.parent)) << name;
            continue;
        }
        EXPECT_EQ(GetParent(h), parent) << name;
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
        const RECT want = scaled(c.bounds);
        EXPECT_EQ(r.left, want.left) << name;
        EXPECT_EQ(r.top, want.top) << name;
        // The caption over the preview covers no more than its text's band.
        if (c.name == "ViewCaption") {
            EXPECT_LE(r.right, want.right) << name;
            EXPECT_GT(r.right, r.left) << name;
        } else {
            EXPECT_EQ(r.right, want.right) << name;
        }
        // A combo box's window holds its open list below the field.
        if (!(c.kind == ControlKind::Choice && c.style == ChoiceStyle::Combo)) {
            EXPECT_EQ(r.bottom, want.bottom) << name;
        }
        EXPECT_EQ((GetWindowLongW(h, GWL_STYLE) & WS_VISIBLE) != 0, c.visible) << name;
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 63);
        const std::wstring kind = cls;
        switch (c.kind) {
        case ControlKind::Edit: EXPECT_EQ(_wcsicmp(cls, L"Edit"), 0) << name; break;
        case ControlKind::Button:
        case ControlKind::Check:
        case ControlKind::Group: EXPECT_EQ(_wcsicmp(cls, L"Button"), 0) << name; break;
        case ControlKind::Choice:
            if (c.style == ChoiceStyle::Combo) {
                EXPECT_EQ(_wcsicmp(cls, L"ComboBox"), 0) << name;
            } else if (c.style == ChoiceStyle::Pages) {
                EXPECT_EQ(kind, WC_TABCONTROLW) << name;
            } else if (c.style == ChoiceStyle::Radio) {
                EXPECT_EQ(main.buttonsOf(c).size(), c.items.size()) << name;
            }
            break;
        default: break;
        }
        if (c.kind == ControlKind::Edit) {
            EXPECT_EQ(textOf(h), wide(c.text)) << name;
        }
        ++checked;
    }
    EXPECT_GT(checked, 300);
    // The client area is the form's size less the frame, scaled.
    RECT client{};
    GetClientRect(main.hwnd(), &client);
    EXPECT_EQ(client.right, std::lround((editor.main.width() - kFrameWidth) * WinFormWindow::scale()));
    EXPECT_EQ(client.bottom, std::lround((editor.main.height() - kFrameHeight) * WinFormWindow::scale()));
}

// A key typed into a camera field goes to the model at the caret, through
// the field's key filter: a letter is refused, a digit lands where the caret
// was and the caret stands after it; Backspace and Delete work at the caret.
// Ctrl+Z, wherever the focus is, takes the typing back.
TEST_F(WinWindows, KeysTypedAtTheCaretGoThroughTheModelsFilter) {
    HWND field = handle("LMDEdit12");
    editor.dispatch([&] { editor.main.userEdit(control("LMDEdit12"), "40"); });
    pump();
    ASSERT_EQ(textOf(field), L"40");
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 1, 1);
    const int beeps = ui.beeps();

    typeChar(field, L'a');
    EXPECT_EQ(control("LMDEdit12").text, "40");
    EXPECT_EQ(textOf(field), L"40");
    EXPECT_GT(ui.beeps(), beeps);  // the filter's beep

    typeChar(field, L'5');
    EXPECT_EQ(control("LMDEdit12").text, "450");
    EXPECT_EQ(textOf(field), L"450");
    DWORD from = 0, to = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 2u);
    EXPECT_EQ(to, 2u);

    typeChar(field, L'\b');
    EXPECT_EQ(control("LMDEdit12").text, "40");
    keyDown(field, VK_DELETE);
    EXPECT_EQ(control("LMDEdit12").text, "4");
    EXPECT_EQ(textOf(field), L"4");

    // A character the program's code page lacks: a beep, nothing typed.
    const int before = ui.beeps();
    typeChar(field, 0x03A9);
    EXPECT_EQ(ui.beeps(), before + 1);
    EXPECT_EQ(control("LMDEdit12").text, "4");

    // Ctrl+Z from another field takes the typing back, Ctrl+Y brings it
    // again; the field shows what the model holds.
    keyDown(handle("LMDEdit22"), 'Z', true);
    EXPECT_NE(control("LMDEdit12").text, "4");
    EXPECT_EQ(textOf(field), wide(control("LMDEdit12").text));
    keyDown(field, 'Y', true);
    EXPECT_EQ(control("LMDEdit12").text, "4");
    EXPECT_EQ(textOf(field), L"4");
}

// A drag on a field: the pressed field holds the mouse, its value follows the
// cursor as varnisk-cli's drag does, the release ends it; a draggable field
// and the preview show cursors that say so.
TEST_F(WinWindows, AFieldDragChangesTheValueAsTheMouseMoves) {
    HWND field = handle("LMDEdit12");
    editor.dispatch([&] { editor.main.userEdit(control("LMDEdit12"), "40"); });
    pump();
    ui.setCursor({100, 100});
    SendMessageW(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    pump();
    EXPECT_EQ(editor.main.mouseHolder(), &control("LMDEdit12"));
    EXPECT_EQ(GetCapture(), field);
    ui.setCursor({130, 40});
    SendMessageW(field, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(35, -55));
    pump();
    EXPECT_EQ(control("LMDEdit12").text, "70");
    EXPECT_EQ(textOf(field), L"70");
    SendMessageW(field, WM_LBUTTONUP, 0, MAKELPARAM(35, -55));
    pump();
    EXPECT_FALSE(editor.drag.FieldDragOn);
    EXPECT_EQ(editor.main.mouseHolder(), nullptr);
    EXPECT_NE(GetCapture(), field);

    // The cursors: the field drags sideways, the preview every way, a field
    // that drags nothing keeps the text cursor.
    auto cursorOver = [](HWND h) {
        SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    EXPECT_EQ(cursorOver(field), LoadCursorW(nullptr, IDC_SIZEWE));
    EXPECT_EQ(cursorOver(handle("GLView")), LoadCursorW(nullptr, IDC_SIZEALL));
    EXPECT_NE(cursorOver(handle("LMDEdit61")), LoadCursorW(nullptr, IDC_SIZEWE));
}

// The team swap of the Slots tab, through its radio buttons, its two combo
// boxes and its button, after the tab is chosen.
TEST_F(WinWindows, TheTeamsOfTwoSlotsSwap) {
    selectTab(5);
    EXPECT_EQ(control("Onglets").index, 5);
    HWND slots = main.handleFor(*control("LMDSlot0").parent);
    EXPECT_TRUE(IsWindowVisible(slots));
    const std::string first = control("LMDSlot0").text, third = control("LMDSlot2").text;
    ASSERT_NE(first, third);

    const std::vector<HWND> op = main.buttonsOf(control("LMDTeamOp"));
    ASSERT_EQ(op.size(), 2u);
    SendMessageW(op[1], BM_CLICK, 0, 0);
    pump();
    EXPECT_EQ(control("LMDTeamOp").index, 1);
    EXPECT_EQ(SendMessageW(op[1], BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(textOf(handle("Label1")), L"between");

    HWND one = handle("LMDTeam1"), two = handle("LMDTeam2");
    SendMessageW(one, CB_SETCURSEL, 0, 0);
    notify(one, CBN_SELCHANGE);
    SendMessageW(two, CB_SETCURSEL, 2, 0);
    notify(two, CBN_SELCHANGE);
    EXPECT_EQ(control("LMDTeam1").index, 0);
    EXPECT_EQ(control("LMDTeam2").index, 2);
    SendMessageW(handle("LMDButton8"), BM_CLICK, 0, 0);
    pump();
    EXPECT_EQ(control("LMDSlot0").text, third);
    EXPECT_EQ(control("LMDSlot2").text, first);
    EXPECT_EQ(textOf(handle("LMDSlot0")), wide(third));
    EXPECT_EQ(textOf(handle("LMDSlot2")), wide(first));

    // Ctrl+Z swaps them back.
    keyDown(handle("LMDSlot0"), 'Z', true);
    EXPECT_EQ(textOf(handle("LMDSlot0")), wide(first));
}

// The window makes no more at its start than it shows, the preview first: a
// page of the page control not showing has no children until it is first
// chosen; then every
// control of it has its child window, and Tab goes from field to field in
// the form's order. The small windows are made as their forms first show.
TEST_F(WinWindows, APagesAndASmallWindowsControlsAreMadeAsTheyFirstShow) {
    // Shown, the main window made the controls of the page showing after its
    // preview's first frame, unasked; the preview stands above its frame
    // and below its caption.
    ASSERT_NE(FindWindowExW(main.hwnd(), nullptr, WC_TABCONTROLW, nullptr), nullptr);
    const auto above = [](HWND upper, HWND lower) {
        for (HWND h = GetWindow(upper, GW_HWNDNEXT); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
            if (h == lower) return true;
        }
        return false;
    };
    EXPECT_TRUE(above(handle("GLView"), handle("Panel26")));
    EXPECT_TRUE(above(handle("ViewCaption"), handle("GLView")));
    const Control& tabs = control("Onglets");
    const auto onPage = [](const Control& c, const Control* page) {
        for (const Control* p = c.parent; p != nullptr; p = p->parent) {
            if (p == page) return true;
        }
        return false;
    };
    // Each page but the one showing: no child windows before it shows.
    std::vector<const Control*> pages;
    for (const auto& c : editor.main.controls()) {
        if (c->parent == &tabs && c->kind == ControlKind::Page) pages.push_back(c.get());
    }
    ASSERT_GT(pages.size(), 5u);
    const int shown = tabs.index;
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        HWND page = main.handleFor(*pages[static_cast<std::size_t>(i)]);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(GetWindow(page, GW_CHILD) == nullptr, i != shown) << pages[static_cast<std::size_t>(i)]->caption;
    }

    // The slots' page, chosen: its controls under it at their bounds.
    const Control* page = pages[5];
    HWND pageWindow = main.handleFor(*page);
    selectTab(5);
    EXPECT_TRUE(IsWindowVisible(pageWindow));
    EXPECT_NE(GetWindow(pageWindow, GW_CHILD), nullptr);
    // Tab from each field to the next one the form puts after it, where no
    // other control taking Tab stands between.
    std::vector<const Control*> stops;
    for (const auto& c : editor.main.controls()) {
        if (!onPage(*c, page)) continue;
        HWND h = main.handleFor(*c);
        ASSERT_NE(h, nullptr) << c->name;
        EXPECT_TRUE(IsChild(pageWindow, h)) << c->name;
        const bool takesTab = (c->kind == ControlKind::Edit || c->kind == ControlKind::Check ||
                               c->kind == ControlKind::Button || c->kind == ControlKind::Choice) &&
                              IsWindowVisible(h) && IsWindowEnabled(h);
        if (takesTab) stops.push_back(c.get());
    }
    int tabbed = 0;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        const Control& from = *stops[i];
        const Control& to = *stops[i + 1];
        if (from.kind != ControlKind::Edit || to.kind != ControlKind::Edit || from.parent != to.parent) continue;
        SetFocus(main.handleFor(from));
        keyDown(main.handleFor(from), VK_TAB);
        EXPECT_EQ(GetFocus(), main.handleFor(to)) << from.name << " -> " << to.name;
        ++tabbed;
    }
    EXPECT_GE(tabbed, 3);

    // The credits: no window of their own until they show, then their
    // controls in it.
    auto formWindows = [] {
        int count = 0;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM n) {
                wchar_t cls[32] = {};
                GetClassNameW(h, cls, 31);
                if (std::wstring(cls) == L"VarniskForm") ++*reinterpret_cast<int*>(n);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&count));
        return count;
    };
    EXPECT_EQ(formWindows(), 1);
    ASSERT_FALSE(credits.made());
    editor.dispatch([&] { editor.credits.show(); });
    pump();
    ASSERT_TRUE(credits.made());
    EXPECT_EQ(formWindows(), 2);
    ASSERT_TRUE(IsWindowVisible(credits.hwnd()));
    ASSERT_FALSE(editor.credits.controls().empty());
    for (const auto& c : editor.credits.controls()) {
        HWND h = credits.handleFor(*c);
        ASSERT_NE(h, nullptr) << c->name;
        EXPECT_TRUE(IsChild(credits.hwnd(), h)) << c->name;
        EXPECT_EQ(IsWindowVisible(h) != FALSE, c->visible) << c->name;
    }
    EXPECT_FALSE(save.made());
    EXPECT_FALSE(changes.made());
}

// Closing the main window with edits neither exported nor saved asks first;
// Cancel keeps it open, Discard closes it and ends the program. A small
// window only hides, with its close box or Escape.
TEST_F(WinWindows, ClosingWithUnkeptEditsAsksFirst) {
    SendMessageW(main.hwnd(), WM_CLOSE, 0, 0);
    pump();
    EXPECT_TRUE(ui.questions().empty());  // nothing to lose yet
    EXPECT_TRUE(quit);
    quit = false;
    ShowWindow(main.hwnd(), SW_SHOW);

    HWND field = handle("LMDEdit12");
    SetFocus(field);
    SendMessageW(field, EM_SETSEL, 0, -1);
    typeChar(field, L'7');
    ASSERT_EQ(control("LMDEdit12").text, "7");

    ui.queue(ScriptedUi::QuestionAnswer{2});  // Cancel
    SendMessageW(main.hwnd(), WM_CLOSE, 0, 0);
    pump();
    ASSERT_EQ(ui.questions().size(), 1u);
    EXPECT_EQ(ui.questions()[0].answers, (std::vector<std::string>{"Export", "Discard", "Cancel"}));
    EXPECT_TRUE(IsWindowVisible(main.hwnd()));
    EXPECT_FALSE(quit);

    ui.queue(ScriptedUi::QuestionAnswer{1});  // Discard
    SendMessageW(main.hwnd(), WM_CLOSE, 0, 0);
    pump();
    EXPECT_EQ(ui.questions().size(), 2u);
    EXPECT_FALSE(IsWindowVisible(main.hwnd()));
    EXPECT_TRUE(quit);

    // The credits: Escape hides them as their close box does.
    editor.dispatch([&] { editor.credits.show(); });
    pump();
    ASSERT_TRUE(IsWindowVisible(credits.hwnd()));
    keyDown(credits.hwnd(), VK_ESCAPE);
    EXPECT_FALSE(editor.credits.visible());
    EXPECT_FALSE(IsWindowVisible(credits.hwnd()));
    // Return presses their one button, OK, which closes them too.
    editor.dispatch([&] { editor.credits.show(); });
    pump();
    ASSERT_TRUE(IsWindowVisible(credits.hwnd()));
    keyDown(credits.hwnd(), VK_RETURN);
    EXPECT_FALSE(editor.credits.visible());
}

// Ctrl++ zooms every window a step: each control at its bounds times the new
// scale, the client area too; Ctrl+0 goes back. Tab moves the focus to the
// next control in the form's order; Ctrl+Shift+S asks where to save the
// preview.
TEST_F(WinWindows, ZoomTabAndSaveKeysWorkWhereverTheFocusIs) {
    HWND field = handle("LMDEdit12");
    ASSERT_EQ(WinFormWindow::zoomPercent(), 100);
    const double before = WinFormWindow::scale();
    keyDown(field, VK_OEM_PLUS, true);
    EXPECT_EQ(WinFormWindow::zoomPercent(), 125);
    EXPECT_DOUBLE_EQ(WinFormWindow::scale(), before * 1.25);
    for (const char* name : {"LMDEdit12", "ExportButton", "Onglets", "GLView", "Status"}) {
        HWND h = handle(name);
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
        const RECT want = scaled(control(name).bounds);
        EXPECT_EQ(r.left, want.left) << name;
        EXPECT_EQ(r.top, want.top) << name;
        EXPECT_EQ(r.right, want.right) << name;
    }
    RECT client{};
    GetClientRect(main.hwnd(), &client);
    EXPECT_EQ(client.right, std::lround((editor.main.width() - kFrameWidth) * WinFormWindow::scale()));
    // From a small window too.
    keyDown(credits.hwnd(), '0', true);
    EXPECT_EQ(WinFormWindow::zoomPercent(), 100);
    RECT back{};
    GetWindowRect(field, &back);
    EXPECT_EQ(back.right - back.left, scaled(control("LMDEdit12").bounds).right - scaled(control("LMDEdit12").bounds).left);

    // Tab: the next control of the form that takes the focus, on the page shown.
    SetFocus(field);
    const Control* next = nullptr;
    bool after = false;
    for (const auto& c : editor.main.controls()) {
        if (c.get() == &control("LMDEdit12")) {
            after = true;
            continue;
        }
        if (after && c->kind == ControlKind::Edit && c->visible && c->enabled && c->parent == control("LMDEdit12").parent) {
            next = c.get();
            break;
        }
    }
    ASSERT_NE(next, nullptr);
    keyDown(field, VK_TAB);
    EXPECT_EQ(GetFocus(), main.handleFor(*next)) << next->name;

    // Ctrl+Shift+S: the save dialog (cancelled here) names a PNG picture.
    keyDown(field, 'S', true, true);
    ASSERT_EQ(ui.dialogs().size(), 1u);
    EXPECT_EQ(ui.dialogs()[0].kind, "save");
    EXPECT_NE(ui.dialogs()[0].file.filter.find("png"), std::string::npos) << ui.dialogs()[0].file.filter;
}

// A team name too long for its caption is drawn narrower, then cut short
// with an ellipsis, and shows whole as the caption's tooltip; a name that
// fits has none.
TEST_F(WinWindows, ALongTeamNameShowsWholeAsTheCaptionsTooltip) {
    auto tipOf = [&](HWND h) {
        wchar_t text[256] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = GetParent(h);
        tool.uId = reinterpret_cast<UINT_PTR>(h);
        tool.lpszText = text;
        std::vector<HWND> all;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM out) {
                wchar_t cls[64] = {};
                GetClassNameW(w, cls, 63);
                if (std::wstring(cls) == TOOLTIPS_CLASSW) reinterpret_cast<std::vector<HWND>*>(out)->push_back(w);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&all));
        // The main window's tooltip control.
        for (HWND t : all) {
            if (GetWindow(t, GW_OWNER) == main.hwnd()) SendMessageW(t, TTM_GETTEXTW, 255, reinterpret_cast<LPARAM>(&tool));
        }
        return std::wstring(text);
    };
    const std::string name = "Scuderia Kestrel Grand Prix Team";  // 32 bytes, the most a name holds
    for (const char* panel : {"PanelTC0", "OrigName0"}) {
        editor.main.setCaption(control(panel), name);
        EXPECT_EQ(tipOf(handle(panel)), wide(name)) << panel;
        editor.main.setCaption(control(panel), "Blue Heron");
        EXPECT_EQ(tipOf(handle(panel)), L"") << panel;
    }
    // A field without a hint shows its value too wide for it, and the
    // mark's note under it (the name differs from the game's).
    editor.main.setText(control("LMDSlot0"), name);
    EXPECT_EQ(textOf(handle("LMDSlot0")), wide(name));
    ASSERT_NE(control("LMDSlot0").markNote, "");
    EXPECT_EQ(tipOf(handle("LMDSlot0")), wide(name) + L"\n" + wide(control("LMDSlot0").markNote));
}

namespace {

// Files dropped from the shell: the block WM_DROPFILES hands over.
HDROP dropOf(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const std::wstring& p : paths) list += p + L'\0';
    list += L'\0';
    HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(block);
    return static_cast<HDROP>(block);
}

}  // namespace

// One camera set dropped onto the main window loads as "Load File" does,
// whatever letters its name has; several files, or a file of another kind,
// change nothing.
TEST_F(WinWindows, ACameraSetDroppedOntoTheWindowLoads) {
    const auto folder = scratch("drop");
    std::filesystem::create_directories(folder);
    const std::filesystem::path cam = folder / L"Dropped \u00D8rsted.CAM";
    {
        std::string bytes(244, '\0');
        bytes[4 * 20] = static_cast<char>(0x9C);
        bytes[4 * 20 + 1] = static_cast<char>(0xFF);
        std::ofstream(cam, std::ios::binary) << bytes;
    }
    std::ofstream(folder / "notes.txt") << "cameras";
    const std::string before = control("LMDEdit4").text;
    ASSERT_NE(before, "-50");

    SendMessageW(main.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({cam.wstring(), cam.wstring()})), 0);
    SendMessageW(main.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({(folder / "notes.txt").wstring()})), 0);
    pump();
    EXPECT_EQ(control("LMDEdit4").text, before);

    SendMessageW(main.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({cam.wstring()})), 0);
    pump();
    EXPECT_EQ(control("LMDEdit4").text, "-50");
    EXPECT_EQ(textOf(handle("LMDEdit4")), L"-50");
    EXPECT_EQ(control("Status").caption, "Camset loaded");
    EXPECT_TRUE(ui.errors().empty());
    std::filesystem::remove_all(folder);
}
