#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Editor.h"
#include "core/WindowPlace.h"

namespace varnisk::win32 {

class WglView;

// A top-level window of the Windows front end that shows one Form: one child
// window per control at the control's bounds times the windows' scale, kept
// in step with the control both ways. Writes of the model show in the child
// windows; what the user does reaches the model only as the form's user
// events, run through the editor's dispatcher, after which the control shows
// again what the model kept.
//
// The form's width and height are the window's outer size, frame included;
// the client area is that less kFrameWidth by kFrameHeight, in the form's
// units. A unit is one pixel at a scale of 1: the scale is the user's zoom
// times the monitor's pixels per inch over 96.
class WinFormWindow {
public:
    // What closing the window from its title bar does.
    enum class OnClose { EndProgram, HideForm };

    WinFormWindow(Editor& editor, Form& form, OnClose onClose);
    ~WinFormWindow();
    WinFormWindow(const WinFormWindow&) = delete;
    WinFormWindow& operator=(const WinFormWindow&) = delete;

    // The window's handle. The main window makes its child windows at once;
    // a small window makes its handle and children only as its form first
    // shows or as this or a control's handle is asked for, and a page of a
    // page control that is not showing gets its children as it first shows
    // or as one of them is asked for (the start makes no more than it shows).
    HWND hwnd() const;
    // Whether the window's handle exists yet (never makes it).
    bool made() const { return hwnd_ != nullptr; }
    Form& form() const { return form_; }

    // The child window of a control, made now where it waits for its page
    // or window; nullptr if none. For a radio group, its frame (its buttons
    // are buttonsOf).
    HWND handleFor(const Control& control) const;
    HWND handleFor(std::string_view name) const;
    std::vector<HWND> buttonsOf(const Control& control) const;
    // The preview's view of the main window; nullptr in the others.
    WglView* view() const { return view_.get(); }

    // Places the window in the middle of its monitor's work area, or its top
    // left corner at a point of the screen.
    void centreOnScreen();
    void placeAt(POINT topLeft);
    // Sets the form's size (outer, in its units) as the user's resize does.
    void resizeForm(int width, int height);

    // Zooms the program's windows to a step of kZoomSteps, no further than
    // shows the main window whole on this window's monitor. False when the
    // zoom stays as it was.
    bool changeZoom(int percent);
    static int zoomPercent();
    // The zoom times the monitor's pixels per inch over 96.
    static double scale();
    // Called after every change of the scale (the Ui's cursor follows it).
    static inline std::function<void(double)> onScaleChanged;

    // Asks, as the main window closes with edits neither exported nor saved,
    // whether to export them first: the core's question through the Ui
    // unless a test puts its own.
    std::function<Editor::CloseAnswer()> askOnClose;

    // Runs the keys every window takes wherever the focus is, Tab, Return
    // and Escape for the program's windows; the message loop offers each
    // message here before translating it. True when the message was taken.
    static bool preTranslate(MSG& message);

    // Saves the preview's frame as a picture (Ctrl+Shift+S, the system menu,
    // the context menu).
    void savePreview();

private:
    struct Piece;
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK pieceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT pieceMessage(Piece& piece, UINT message, WPARAM wParam, LPARAM lParam, bool subclassed);
    // Messages a child window sends its parent (commands, notifications,
    // owner drawing, colours), wherever in the window the child sits.
    std::optional<LRESULT> childMessage(UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> relayMouse(Piece& piece, UINT message, WPARAM wParam, LPARAM lParam);

    // Makes the window's handle and the children of what shows.
    void build();
    void make(Control& c);
    // The outermost page holding `c` whose children wait for its first
    // showing; null when `c` is made with the window.
    const Control* waitingPage(const Control& c) const;
    // Makes the children of a waiting page (but those of pages inside it
    // that wait in turn) and brings them up to date.
    void fillPage(const Control& page);
    // A window with the preview makes the preview first and the rest once
    // the preview has drawn its first frame (or a control is asked for).
    bool heldBack(const Control& c) const;
    void makeRest();
    HWND parentFor(const Control& c) const;
    Piece* pieceOf(HWND hwnd) const;
    RECT pixels(const Rect& bounds) const;
    void makeFonts();
    void syncControl(Control& c);
    void syncField(Piece& piece);
    void syncList(Piece& piece);
    void syncRadio(Piece& piece);
    void syncTabs(Piece& piece);
    void setTip(Piece& piece, const std::wstring& tip);
    void syncWindow();
    void applyScale();
    void forward(Control* c, const std::function<void()>& event);
    void focusControl(Control& c);
    void lookAtGameFiles();
    Editor::CloseAnswer askBeforeClosing();
    bool runWindowKey(UINT vk);
    bool typeChar(Piece& piece, wchar_t code);
    void typeAt(Piece& piece, const std::function<std::optional<std::size_t>()>& key);
    void showContextMenu(POINT screen);
    void close();
    // The field's text fitted to its room: narrower faces, then an ellipsis.
    void refit(Piece& piece);
    HFONT narrowFont(int stretch);
    // The window's face, or the widest narrower one (down to 60 percent)
    // in which every line of `text` takes no more than `room` pixels; the
    // narrowest when none does.
    HFONT fittedFont(HWND hwnd, const std::wstring& text, int room);
    static void setFont(HWND hwnd, HFONT font);

    Editor& editor_;
    Form& form_;
    OnClose onClose_;
    HWND hwnd_ = nullptr;
    HWND tips_ = nullptr;
    std::vector<std::unique_ptr<Piece>> pieces_;
    std::unordered_map<const Control*, Piece*> byControl_;
    std::unordered_map<HWND, Piece*> byHandle_;
    std::unordered_set<const Control*> waitingPages_;
    bool holdRest_ = false;
    std::unique_ptr<WglView> view_;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    std::map<int, HFONT> narrowFonts_;
    int syncing_ = 0;
    const Control* typingInto_ = nullptr;
    int raiseCount_ = 0;
    bool placed_ = false;
    bool inSizing_ = false;
    std::string droppedFile_;
};

}  // namespace varnisk::win32
