/*
 * Turns a form's controls into Win32 windows and carries the user's input back into the model.
 * Each Control becomes one Piece: a system control, or a hand-drawn piece of the program's own
 * class, found through byHandle_ and byControl_. The model's changes arrive through the form's
 * callbacks in syncControl and syncWindow, which write inside a Syncing guard so the notifications
 * they cause are not taken as the user's. Input reaches windowProc, pieceProc or subclassProc,
 * then childMessage and pieceMessage, and goes through forward into the editor, after which the
 * control is synced again. The zoom and density are shared by every open window, and controls on
 * hidden pages or beside the preview are made only when needed.
 */
#include "win32/WinFormWindow.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "base/CodePage.h"
#include "base/Errors.h"
#include "core/ChangesWindow.h"
#include "core/MainFrame.h"
#include "core/PreviewImage.h"
#include "core/WindowRules.h"
#include "datasets/LoadDataSet.h"
#include "files/SystemText.h"
#include "opengl/PngWriter.h"
#include "preview/DataFolder.h"
#include "win32/WglView.h"
#include "win32/WinControls.h"

namespace varnisk::win32 {

namespace {

// The two classes registerClasses sets up: the top-level form window and the hand-drawn pieces
// (captions, swatches, arrow pairs, radio frames, pages).
constexpr const wchar_t* kFormClass = L"VarniskForm";
constexpr const wchar_t* kPieceClass = L"VarniskPiece";

// Messages the window posts itself, and its menus' commands.
constexpr UINT kLoadDropped = WM_APP + 1;
// Posted by a list's LVN_ITEMCHANGED with the list's handle in lParam; childMessage reads the
// selection once both the lost and the gained row have been reported.
constexpr UINT kListChosen = WM_APP + 2;
constexpr UINT kSavePreviewCommand = 0x0110;  // system menu: low four bits clear
// The context menu's commands; a zoom step's command is kZoomStepCommand plus its index in
// kZoomSteps, and showContextMenu maps it back the same way.
constexpr UINT kZoomInCommand = 0x0120, kZoomOutCommand = 0x0121, kZoomStepCommand = 0x0130;
// The timer of a held arrow pair: it first fires after 400 ms, then every 80 ms while the arrow
// stays held.
constexpr UINT_PTR kRepeatTimer = 1;
// Child windows' ids start past the dialog ids (IDOK, IDCANCEL).
constexpr int kFirstChildId = 100;

// The scale of every window: the user's zoom, the monitor's density.
int gZoom = 100;
// Set from the first window built and again on WM_DPICHANGED; each window reads this one value, so
// every window shares the same scale.
UINT gDpi = 96;
// Each live window, added by the constructor and removed by the destructor: preTranslate finds a
// message's window here, and a zoom or density change rescales all of them.
std::vector<WinFormWindow*> gWindows;
// Operations running (a message box of one runs its own message loop).
int gRunning = 0;

// The badge and the preview's caption are told apart only by their control names; they get the
// owner-drawn and overlay treatment below.
bool isBadge(const Control& c) { return c.name == "ChangesButton"; }
bool isViewCaption(const Control& c) { return c.name == "ViewCaption"; }

// The model holds text in code page 1252; the window's text is UTF-16, converted both ways through
// UTF-8.
std::wstring wide(const std::string& cp1252) { return widen(cp1252ToUtf8(cp1252)); }
std::string cp1252Of(const std::wstring& text) { return utf8ToCp1252(narrow(text)); }

// The buffer has room for the terminator; the string is then cut to the reported length, so a
// window with no text gives an empty string.
std::wstring windowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, length)));
    return text;
}

// Writes only a changed text, so an unchanged one causes no repaint and no EN_CHANGE.
void setWindowText(HWND hwnd, const std::wstring& text) {
    if (windowText(hwnd) != text) SetWindowTextW(hwnd, text.c_str());
}

// GetDpiForSystem is looked up once at run time, so the program still starts where user32 lacks
// it; then the screen's LOGPIXELSX is used, and 96 when that is not positive.
UINT systemDpi() {
    using GetDpiForSystemFn = UINT(WINAPI*)();
    static const auto fn = reinterpret_cast<GetDpiForSystemFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")));
    if (fn != nullptr) return fn();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

// The window's own density when the call exists and there is a window; a missing call, a null
// window or a zero answer falls back to the system's density.
UINT windowDpi(HWND hwnd) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto fn = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    const UINT dpi = fn != nullptr && hwnd != nullptr ? fn(hwnd) : 0;
    return dpi > 0 ? dpi : systemDpi();
}

// The system's message font as at 96 pixels per inch.
LOGFONTW messageFont() {
    // The newer call gives the font at 96 directly; otherwise the system font's height is scaled
    // back from the system density, e.g. -16 at 144 becomes MulDiv(-16, 96, 144) = -11. makeFonts
    // then scales it by the zoom and density.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    using ForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    static const auto forDpi = reinterpret_cast<ForDpiFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SystemParametersInfoForDpi")));
    if (forDpi != nullptr && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, 96)) {
        return metrics.lfMessageFont;
    }
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        LOGFONTW font = metrics.lfMessageFont;
        font.lfHeight = MulDiv(font.lfHeight, 96, static_cast<int>(systemDpi()));
        return font;
    }
    LOGFONTW font{};
    font.lfHeight = -11;
    lstrcpyW(font.lfFaceName, L"Tahoma");
    return font;
}

// One brush per enabled state and mark, made on first use and kept for the program's life, so
// WM_CTLCOLOREDIT can hand it out without anyone deleting it. A disabled field's tint is mixed 85
// of 255 (a third) of the way from the button face towards the mark's tint.
HBRUSH tintBrush(Mark mark, bool enabled) {
    static HBRUSH brushes[2][3] = {};
    const int m = static_cast<int>(mark);
    HBRUSH& brush = brushes[enabled ? 1 : 0][m];
    if (brush == nullptr) {
        const COLORREF colour = enabled ? markTint(mark) : mixColour(GetSysColor(COLOR_BTNFACE), markTint(mark), 85);
        brush = CreateSolidBrush(colour);
    }
    return brush;
}

// The same colour as tintBrush gives, for SetBkColor and for painting an elided field; both must
// keep this formula so the text's background matches the brush behind it.
COLORREF tintColour(Mark mark, bool enabled) {
    return enabled ? markTint(mark) : mixColour(GetSysColor(COLOR_BTNFACE), markTint(mark), 85);
}

// The high bit of GetKeyState: the key was down when the current message was sent.
bool keyDown(int vk) { return (GetKeyState(vk) & 0x8000) != 0; }

// Splits a list row at its tabs into at least one cell: "a\tb" gives two cells, "a\t" gives "a"
// and an empty one, and an empty row gives one empty cell.
std::vector<std::wstring> cellsOf(const std::string& row) {
    std::vector<std::wstring> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = row.find('\t', start);
        cells.push_back(wide(row.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return cells;
}


// Runs its work only on the first call. Both classes start on DefWindowProcW; the window procedure
// is set per window with GWLP_WNDPROC after GWLP_USERDATA, so messages sent while CreateWindowExW
// runs go to the default procedure.
void registerClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.style = CS_DBLCLKS;
    form.hInstance = instance;
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The system's convention for a class background: a colour index plus one in place of a brush.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    // Without an icon resource 1 in the program, the system's default application icon is used.
    if (form.hIcon == nullptr) form.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    form.lpszClassName = kFormClass;
    // The piece class copies the form's settings (double clicks, cursor, face colour) but carries
    // no icon.
    WNDCLASSEXW piece = form;
    piece.hIcon = nullptr;
    piece.lpszClassName = kPieceClass;
    // Set apart: each class's procedure is a static member.
    form.lpfnWndProc = DefWindowProcW;
    piece.lpfnWndProc = DefWindowProcW;
    RegisterClassExW(&form);
    RegisterClassExW(&piece);
}

}  // namespace

// One control's child window and what the window keeps of it.
struct WinFormWindow::Piece {
    // The owner lets the static procedures reach the window; c is the model's control, which the
    // Piece does not own.
    WinFormWindow* owner = nullptr;
    Control* c = nullptr;
    HWND hwnd = nullptr;
    // The tooltip is handed a pointer into this string, so it must live as long as the tip; hasTip
    // tells an empty tip that was set from one never set.
    std::wstring tip;
    bool hasTip = false;
    // An edit field: the narrower face it takes, whether its text shows whole.
    int stretch = 0;
    // Set by refit and read by the field's WM_PAINT, which then draws the text through
    // paintElidedField instead of the edit's own painting.
    bool elided = false;
    // The face its caption is drawn in (a narrower one where the window's
    // is too wide); null: the window's.
    HFONT font = nullptr;
    // The mouse relay: a press forwarded and not yet released; the next left
    // release ends a double click.
    bool pressed = false;
    // Set on a left double click, so that the release after it does not also count as a click.
    bool afterDouble = false;
    // An arrow pair: the arrow held (-1 none) and whether it repeated.
    int arrowHeld = -1;
    // Becomes true once the repeat timer has fired; the release then adds no further step.
    bool repeated = false;
    // A radio group's buttons, a page control's pages, a list's rows.
    std::vector<HWND> buttons;
    // The items last written to a combo box or radio group: they are rebuilt only when the
    // control's items differ.
    std::vector<std::string> items;
    // The pages of a page control, in the order they were made, which is their tab order.
    std::vector<Piece*> pages;
    std::vector<std::string> heads;
    // The column heads and rows last written to a list, so that only changed rows are written
    // again.
    std::vector<std::string> rows;
};

// --- the scale ---

int WinFormWindow::zoomPercent() { return gZoom; }
// Zoom times density, e.g. 125 percent at 144 dpi gives 1.25 * 1.5 = 1.875 pixels per unit.
double WinFormWindow::scale() { return gZoom / 100.0 * gDpi / 96.0; }

// Each edge is rounded from its own unit position, not from a rounded width: at 1.25, a control at
// 10 wide 10 spans 13 to 25, and its neighbour at 20 also starts at 25.
RECT WinFormWindow::pixels(const Rect& b) const {
    // Edges rounded, so that neighbours stay neighbours.
    const double s = scale();
    auto px = [s](int units) { return static_cast<int>(std::lround(units * s)); };
    return {px(b.left), px(b.top), px(b.left + b.width), px(b.top + b.height)};
}

namespace {
// Each conversion rounds on its own, so a round trip can be one off; syncWindow compares in units
// for that reason.
int toPixels(int units) { return static_cast<int>(std::lround(units * WinFormWindow::scale())); }
int toUnits(int pixels) { return static_cast<int>(std::lround(pixels / WinFormWindow::scale())); }
}  // namespace

// Scoped mark that the window writes its controls from the model: their
// notifications are not the user's.
class Syncing {
public:
    // Raises the depth for its scope; guards may nest, and handlers test syncing_ != 0 to drop
    // notifications that the window's own writes caused.
    explicit Syncing(int& depth) : depth_(depth) { ++depth_; }
    ~Syncing() { --depth_; }
    Syncing(const Syncing&) = delete;
    Syncing& operator=(const Syncing&) = delete;

private:
    int& depth_;
};

// --- building ---

WinFormWindow::WinFormWindow(Editor& editor, Form& form, OnClose onClose)
    : editor_(editor), form_(form), onClose_(onClose) {
    // The window classes must exist before build can make any window.
    registerClasses();
    askOnClose = [this] { return askBeforeClosing(); };
    gWindows.push_back(this);
    // Until the window is made, the form's changes have nothing to show.
    form_.onControlChanged = [this](Control& c) { syncControl(c); };
    form_.onWindowChanged = [this] { syncWindow(); };
    form_.onFocusRequest = [this](Control& c) { focusControl(c); };
    // A snapshot, so syncWindow brings the window forward only when the form asks for it anew.
    raiseCount_ = form_.raiseCount();
    // The main window is placed before it shows; a small one is made as its
    // form first shows.
    if (onClose_ == OnClose::EndProgram || form_.visible()) build();
}

// Builds on demand even in a const call, so a caller always gets a made window.
HWND WinFormWindow::hwnd() const {
    const_cast<WinFormWindow*>(this)->build();
    return hwnd_;
}

// Returns at once once made. A form with a minimum size gets a sizing frame and the minimize and
// maximize boxes. The 400 by 300 start is replaced by syncWindow's size; USERDATA is set before
// WNDPROC so windowProc finds the object from its first message.
void WinFormWindow::build() {
    if (hwnd_ != nullptr) return;
    const bool sizable = form_.minWidth() + form_.minHeight() > 0;
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (sizable) style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, wide(form_.caption()).c_str(), style, CW_USEDEFAULT,
                            CW_USEDEFAULT, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WinFormWindow::windowProc));
    // The density of the first window made is every window's.
    static bool dpiKnown = false;
    if (!dpiKnown) {
        gDpi = windowDpi(hwnd_);
        dpiKnown = true;
    }
    makeFonts();
    // One tooltip control per window, owned by it; the width limit lets tips joined with line
    // breaks show as several lines.
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, 600);
    // Shown, the window draws its preview first: the other controls wait
    // for that frame.
    for (const auto& control : form_.controls()) {
        // With a preview on the form, build makes only the preview and its ancestors; makeRest
        // makes the rest after its first frame.
        if (control->kind == ControlKind::View) holdRest_ = true;
    }
    {
        // Making and syncing set texts and selections; under the guard their notifications are not
        // forwarded as the user's.
        Syncing syncing(syncing_);
        for (const auto& control : form_.controls()) {
            // parentFor falls back to the top window for a parent not yet made, so the controls
            // are made in the form's order.
            if (waitingPage(*control) == nullptr && !heldBack(*control)) make(*control);
        }
        for (const auto& control : form_.controls()) syncControl(*control);
    }
    // Only the main window takes dropped files and gets the save-preview item in its system menu.
    if (onClose_ == OnClose::EndProgram) {
        // A value set file dropped anywhere on it loads; the fields take no
        // drops of their own.
        DragAcceptFiles(hwnd_, TRUE);
        HMENU system = GetSystemMenu(hwnd_, FALSE);
        AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(system, MF_STRING, kSavePreviewCommand, (widen(kSavePreviewCaption) + L"\tCtrl+Shift+S").c_str());
    }
    // Sizes the window to its form and shows it if the form is visible.
    syncWindow();
}

// The form's callbacks go first, so no change during teardown reaches this object; USERDATA is
// cleared so windowProc passes late messages to the default procedure. Fonts are deleted only
// after the windows using them are gone.
WinFormWindow::~WinFormWindow() {
    form_.onControlChanged = nullptr;
    form_.onWindowChanged = nullptr;
    form_.onFocusRequest = nullptr;
    view_.reset();
    std::erase(gWindows, this);
    if (tips_ != nullptr) DestroyWindow(tips_);
    if (hwnd_ != nullptr) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    for (auto& [stretch, font] : narrowFonts_) DeleteObject(font);
    if (font_ != nullptr) DeleteObject(font_);
    if (boldFont_ != nullptr) DeleteObject(boldFont_);
}

// New fonts are made and handed to every piece before the old ones are deleted, so no window is
// left holding a deleted font. The height is scaled, e.g. -11 at 1.5 gives lround(-16.5) = -17;
// zero would mean the default size, so it becomes -1.
void WinFormWindow::makeFonts() {
    LOGFONTW font = messageFont();
    font.lfHeight = static_cast<LONG>(std::lround(font.lfHeight * scale()));
    if (font.lfHeight == 0) font.lfHeight = -1;
    HFONT plain = CreateFontIndirectW(&font);
    font.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&font);
    HFONT oldPlain = font_, oldBold = boldFont_;
    std::map<int, HFONT> oldNarrow = std::move(narrowFonts_);
    narrowFonts_.clear();
    font_ = plain;
    boldFont_ = bold;
    for (auto& piece : pieces_) {
        // The narrow faces are made again at the new size: each piece's choice is cleared for
        // refit and syncControl to make anew.
        piece->stretch = 0;
        piece->font = nullptr;
        SendMessageW(piece->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        for (HWND b : piece->buttons) SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    for (auto& [stretch, f] : oldNarrow) DeleteObject(f);
    if (oldPlain != nullptr) DeleteObject(oldPlain);
    if (oldBold != nullptr) DeleteObject(oldBold);
}

// One face per stretch, cached until makeFonts; its width is the window font's average character
// width times the percentage, e.g. 7 at 80 gives 5, and never less than 1.
HFONT WinFormWindow::narrowFont(int stretch) {
    if (auto it = narrowFonts_.find(stretch); it != narrowFonts_.end()) return it->second;
    LOGFONTW font{};
    GetObjectW(font_, sizeof font, &font);
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    font.lfWidth = std::max(1L, metrics.tmAveCharWidth * stretch / 100);
    HFONT narrow = CreateFontIndirectW(&font);
    narrowFonts_[stretch] = narrow;
    return narrow;
}

// Measures each line and keeps the widest; if the window's font is too wide it tries 95, 90 down
// to 60 percent, and the last tried face is returned when none fits.
HFONT WinFormWindow::fittedFont(HWND hwnd, const std::wstring& text, int room) {
    HDC dc = GetDC(hwnd);
    auto widest = [&](HFONT font) {
        int most = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find(L'\n', start);
            most = std::max(most, textWidth(dc, font, text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)));
            if (end == std::wstring::npos) break;
            start = end + 1;
        }
        return most;
    };
    HFONT chosen = font_;
    if (widest(font_) > room) {
        for (int s = 95; s >= 60; s -= 5) {
            chosen = narrowFont(s);
            if (widest(chosen) <= room) break;
        }
    }
    ReleaseDC(hwnd, dc);
    return chosen;
}

// Sends WM_SETFONT only on a change, since each send redraws the control.
void WinFormWindow::setFont(HWND hwnd, HFONT font) {
    if (reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)) != font) {
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
}

// A control without a parent, or whose parent has no window yet, goes into the top window.
HWND WinFormWindow::parentFor(const Control& c) const {
    if (c.parent == nullptr) return hwnd_;
    auto it = byControl_.find(c.parent);
    return it == byControl_.end() ? hwnd_ : it->second->hwnd;
}

// Makes one Piece: the system class for fields, buttons, checks, combos, page controls, lists,
// groups and rules, and the piece class for captions, swatches, arrow pairs, radio frames and
// pages. Fields, the badge, page controls and groups are subclassed so that pieceMessage sees
// their messages too.
void WinFormWindow::make(Control& c) {
    auto owned = std::make_unique<Piece>();
    Piece& piece = *owned;
    piece.owner = this;
    piece.c = &c;
    HWND parent = parentFor(c);
    const RECT r = pixels(c.bounds);
    const int x = r.left, y = r.top, w = r.right - r.left, h = r.bottom - r.top;
    // Child ids follow the order of making, past the dialog ids.
    const int id = kFirstChildId + static_cast<int>(pieces_.size());
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD ex = 0;
    const wchar_t* cls = kPieceClass;
    bool subclass = false;
    switch (c.kind) {
    case ControlKind::Edit:
        cls = WC_EDITW;
        // A thin frame, as the windows were drawn with: the value has the room.
        style |= WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL |
                 (c.align == Align::Center ? ES_CENTER : c.align == Align::Right ? ES_RIGHT : ES_LEFT);
        subclass = true;
        break;
    case ControlKind::Button:
        cls = WC_BUTTONW;
        style |= WS_TABSTOP | (isBadge(c) ? BS_OWNERDRAW : BS_PUSHBUTTON);
        subclass = isBadge(c);
        break;
    case ControlKind::Check:
        cls = WC_BUTTONW;
        style |= WS_TABSTOP | BS_CHECKBOX;
        break;
    case ControlKind::Choice:
        switch (c.style) {
        case ChoiceStyle::Combo:
            cls = WC_COMBOBOXW;
            style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
            break;
        case ChoiceStyle::Radio:
            ex = WS_EX_CONTROLPARENT;
            break;
        case ChoiceStyle::Pages:
            cls = WC_TABCONTROLW;
            style |= WS_TABSTOP | WS_CLIPCHILDREN | TCS_BUTTONS | TCS_FIXEDWIDTH | TCS_FOCUSNEVER;
            ex = WS_EX_CONTROLPARENT;
            subclass = true;
            break;
        case ChoiceStyle::List:
            cls = WC_LISTVIEWW;
            style |= WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER;
            ex = WS_EX_CLIENTEDGE;
            break;
        }
        break;
    case ControlKind::Group:
        cls = WC_BUTTONW;
        style |= BS_GROUPBOX | WS_CLIPCHILDREN;
        ex = WS_EX_CONTROLPARENT;
        subclass = true;
        break;
    case ControlKind::Page:
        style |= WS_CLIPCHILDREN;
        ex = WS_EX_CONTROLPARENT;
        break;
    case ControlKind::Rule:
        cls = WC_STATICW;
        style |= SS_ETCHEDHORZ;
        break;
    case ControlKind::View: {
        // The preview makes its own window; its mouse reaches relayMouse through onMouse, and its
        // other messages pass pieceMessage through the subclass. The Piece stays at one address
        // while pieces_ holds it, so p stays valid.
        view_ = std::make_unique<WglView>(editor_, ownDataFolder(executableFolder()), parent, r);
        piece.hwnd = view_->hwnd();
        Piece* p = &piece;
        view_->onMouse = [this, p](UINT message, WPARAM wParam, LPARAM lParam) { relayMouse(*p, message, wParam, lParam); };
        SetWindowSubclass(piece.hwnd, &WinFormWindow::subclassProc, 1, reinterpret_cast<DWORD_PTR>(p));
        break;
    }
    case ControlKind::Colour:
    case ControlKind::Caption:
    case ControlKind::UpDown:
        break;
    }
    if (piece.hwnd == nullptr) {
        piece.hwnd = CreateWindowExW(ex, cls, L"", style, x, y, w, h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     GetModuleHandleW(nullptr), nullptr);
        // As in build: USERDATA before WNDPROC, so pieceProc finds the Piece from the first
        // message it sees.
        if (cls == kPieceClass) {
            SetWindowLongPtrW(piece.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&piece));
            SetWindowLongPtrW(piece.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WinFormWindow::pieceProc));
        } else if (subclass) {
            SetWindowSubclass(piece.hwnd, &WinFormWindow::subclassProc, 1, reinterpret_cast<DWORD_PTR>(&piece));
        }
    }
    // No redraw: the window is not shown yet.
    SendMessageW(piece.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    if (c.kind == ControlKind::Choice && c.style == ChoiceStyle::List) {
        SendMessageW(piece.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    }
    // A page joins its page control's list in the order made; every page but the selected one
    // waits for its children until it first shows.
    if (c.kind == ControlKind::Page) {
        if (auto it = byControl_.find(c.parent); it != byControl_.end()) {
            Piece& tabs = *it->second;
            // A page not showing yet gets its children as it first shows.
            const int index = static_cast<int>(tabs.pages.size());
            tabs.pages.push_back(&piece);
            if (tabs.c->kind == ControlKind::Choice && tabs.c->style == ChoiceStyle::Pages && index != tabs.c->index) {
                waitingPages_.insert(&c);
            }
        }
    }
    // Every child but the preview carries a tooltip the window fills in.
    if (c.kind != ControlKind::View) {
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = parent;
        tool.uId = reinterpret_cast<UINT_PTR>(piece.hwnd);
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // Both maps point into pieces_, whose unique pointers keep each Piece in place as the vector
    // grows.
    byHandle_[piece.hwnd] = &piece;
    byControl_[&c] = &piece;
    pieces_.push_back(std::move(owned));
}

WinFormWindow::Piece* WinFormWindow::pieceOf(HWND hwnd) const {
    auto it = byHandle_.find(hwnd);
    return it == byHandle_.end() ? nullptr : it->second;
}

// Walks every ancestor and keeps the last one waiting: for a control on page B inside a waiting
// page A, it returns A even if B waits too.
const Control* WinFormWindow::waitingPage(const Control& c) const {
    // The outermost: a page inside a page waits for that one first.
    const Control* waiting = nullptr;
    for (const Control* p = c.parent; p != nullptr; p = p->parent) {
        if (waitingPages_.contains(p)) waiting = p;
    }
    return waiting;
}

// Nothing happens for a page that no longer waits. Once it is taken off the waiting set, the
// controls whose outermost waiting ancestor was this page are made, while those on an inner page
// that still waits keep waiting.
void WinFormWindow::fillPage(const Control& page) {
    if (waitingPages_.erase(&page) == 0) return;
    Syncing syncing(syncing_);
    // Made in the form's order, under the page: Tab reaches them in that
    // order, after the page's place among its siblings.
    std::vector<Control*> made;
    for (const auto& control : form_.controls()) {
        if (!byControl_.contains(control.get()) && waitingPage(*control) == nullptr) {
            make(*control);
            made.push_back(control.get());
        }
    }
    for (Control* c : made) syncControl(*c);
}

// While the rest is held back, everything waits but the preview and the controls that contain it.
bool WinFormWindow::heldBack(const Control& c) const {
    if (!holdRest_ || c.kind == ControlKind::View) return false;
    // The preview's parents come with it.
    for (const auto& control : form_.controls()) {
        if (control->kind != ControlKind::View) continue;
        for (const Control* p = control->parent; p != nullptr; p = p->parent) {
            if (p == &c) return false;
        }
    }
    return true;
}

// Runs once: holdRest_ is cleared first.
void WinFormWindow::makeRest() {
    if (!holdRest_) return;
    holdRest_ = false;
    Syncing syncing(syncing_);
    // Made and placed unseen, then drawn at once: a window on the screen
    // would otherwise work out what shows of it at every child's step.
    const bool shown = IsWindowVisible(hwnd_) != FALSE;
    // With redrawing off the system does not work out what shows at each child's step; the whole
    // window is drawn once at the end.
    if (shown) SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
    std::vector<Control*> made;
    for (const auto& control : form_.controls()) {
        if (!byControl_.contains(control.get()) && waitingPage(*control) == nullptr) {
            make(*control);
            made.push_back(control.get());
        }
    }
    // The preview stands above the frame around it; the overlays over it
    // (its caption, the changes badge) are raised above it as they sync.
    if (view_ != nullptr) SetWindowPos(view_->hwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (Control* c : made) syncControl(*c);
    if (shown) {
        SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
}

// Makes whatever the control waits for, outermost page first, until it has a window, then returns
// it, or null for a control not on the form.
HWND WinFormWindow::handleFor(const Control& control) const {
    auto* self = const_cast<WinFormWindow*>(this);
    self->build();
    self->makeRest();
    while (const Control* page = waitingPage(control)) self->fillPage(*page);
    auto it = byControl_.find(&control);
    return it == byControl_.end() ? nullptr : it->second->hwnd;
}

HWND WinFormWindow::handleFor(std::string_view name) const {
    Control* c = form_.find(name);
    return c == nullptr ? nullptr : handleFor(*c);
}

// Makes the control first, so its radio buttons exist.
std::vector<HWND> WinFormWindow::buttonsOf(const Control& control) const {
    handleFor(control);
    auto it = byControl_.find(&control);
    return it == byControl_.end() ? std::vector<HWND>{} : it->second->buttons;
}

// --- placing and zooming ---

namespace {

// The work area of the monitor the window is on, without the task bar.
RECT workAreaOf(HWND hwnd) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

}  // namespace

// Centres the window's outer frame on the work area of its monitor.
void WinFormWindow::centreOnScreen() {
    build();
    const RECT area = workAreaOf(hwnd_);
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    SetWindowPos(hwnd_, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Once placed, syncWindow does not centre it again on first showing.
    placed_ = true;
}

void WinFormWindow::placeAt(POINT topLeft) {
    build();
    SetWindowPos(hwnd_, nullptr, topLeft.x, topLeft.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    placed_ = true;
}

// Goes through the model, so the form applies its own size rules.
void WinFormWindow::resizeForm(int width, int height) {
    forward(nullptr, [&] { form_.setSize(width, height); });
}

// The wanted zoom is snapped to a step, then capped so the main form, at its minimum size (or its
// size when it has none), fits this monitor's work area in 96-dpi pixels: 1920 pixels at 144 dpi
// give 1280. Returns false when the zoom does not change.
bool WinFormWindow::changeZoom(int wanted) {
    int percent = nearestZoom(wanted);
    // Never more than shows the main window whole, at its smallest, on this
    // window's monitor.
    const RECT area = workAreaOf(hwnd_);
    const Form& main = editor_.main;
    const Extent smallest{main.minWidth() > 0 ? main.minWidth() : main.width(),
                          main.minHeight() > 0 ? main.minHeight() : main.height()};
    const double density = gDpi / 96.0;
    percent = std::min(percent, largestZoomThatFits(smallest, {static_cast<int>((area.right - area.left) / density),
                                                               static_cast<int>((area.bottom - area.top) / density)}));
    if (percent == gZoom) return false;
    gZoom = percent;
    // The scale is global, so every window is rescaled, not only this one.
    for (WinFormWindow* w : gWindows) w->applyScale();
    if (onScaleChanged) onScaleChanged(scale());
    return true;
}

// A window not yet made is left alone.
void WinFormWindow::applyScale() {
    if (hwnd_ == nullptr) return;  // made at the scale of its time
    makeFonts();
    {
        Syncing syncing(syncing_);
        for (const auto& control : form_.controls()) syncControl(*control);
    }
    const RECT area = workAreaOf(hwnd_);
    // A window that grows past its monitor shrinks to fit it, as far as its
    // form allows.
    if (form_.minWidth() + form_.minHeight() > 0) {
        // Only a sizable window shrinks, and through the model, which keeps its minimum.
        const int w = std::min(form_.width(), toUnits(area.right - area.left));
        const int h = std::min(form_.height(), toUnits(area.bottom - area.top));
        if (w != form_.width() || h != form_.height()) resizeForm(w, h);
    }
    syncWindow();
    // And it stays on its monitor: its left and top edges first.
    if (IsWindowVisible(hwnd_)) {
        RECT frame{};
        GetWindowRect(hwnd_, &frame);
        const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
        // The right and bottom edges are pulled in first and the left and top last, so for a
        // window wider or taller than the work area its left and top edges stay on the monitor.
        const int x = std::max<int>(area.left, std::min<int>(frame.left, area.right - fw));
        const int y = std::max<int>(area.top, std::min<int>(frame.top, area.bottom - fh));
        if (x != frame.left || y != frame.top) SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Everything drawn anew at the new scale, the children with it.
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// --- model to window ---

void WinFormWindow::setTip(Piece& piece, const std::wstring& tip) {
    if (piece.hasTip && piece.tip == tip) return;
    piece.tip = tip;
    piece.hasTip = true;
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = GetParent(piece.hwnd);
    tool.uId = reinterpret_cast<UINT_PTR>(piece.hwnd);
    tool.lpszText = piece.tip.data();
    SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A control without a window yet is skipped; it is synced when it is made. Enabling, the tip, the
// bounds and visibility come first, then what is particular to its kind.
void WinFormWindow::syncControl(Control& c) {
    auto it = byControl_.find(&c);
    if (it == byControl_.end()) return;
    Piece& piece = *it->second;
    HWND w = piece.hwnd;
    Syncing syncing(syncing_);
    if ((IsWindowEnabled(w) != FALSE) != c.enabled) EnableWindow(w, c.enabled);
    const std::wstring hint = wide(c.hint);
    // A field's tip comes from refit and a caption's below; every other kind shows its hint, or
    // else its mark's note.
    if (c.kind != ControlKind::Edit && c.kind != ControlKind::Caption) setTip(piece, hint.empty() ? wide(c.markNote) : hint);
    if (c.kind != ControlKind::Page) {
        RECT r = pixels(c.bounds);
        // A combo box's window includes its dropped list, so it reaches 200 units below the
        // control.
        if (c.kind == ControlKind::Choice && c.style == ChoiceStyle::Combo) r.bottom = r.top + toPixels(c.bounds.height + 200);
        RECT now{};
        GetWindowRect(w, &now);
        // The current place, in the parent's client coordinates, is compared so that MoveWindow
        // runs, with its repaint and WM_SIZE, only on a change.
        MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT*>(&now), 2);
        if (!isViewCaption(c) && !EqualRect(&now, &r)) MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
        const bool shown = (GetWindowLongW(w, GWL_STYLE) & WS_VISIBLE) != 0;
        // SW_SHOWNA shows the control without activating it.
        if (shown != c.visible) ShowWindow(w, c.visible ? SW_SHOWNA : SW_HIDE);
    }
    switch (c.kind) {
    case ControlKind::Edit: syncField(piece); break;
    case ControlKind::Colour:
    case ControlKind::UpDown: InvalidateRect(w, nullptr, TRUE); break;
    case ControlKind::Caption: {
        const std::wstring caption = wide(c.caption);
        setWindowText(w, caption);
        RECT client{};
        GetClientRect(w, &client);
        // A caption too wide for its room is drawn narrower, and only then
        // cut short (team names).
        const int bevelRoom = c.bevel != Bevel::None ? 2 + toPixels(3) : 0;
        piece.font = isViewCaption(c) ? font_ : fittedFont(w, caption, static_cast<int>(client.right) - bevelRoom);
        PanelLook look{caption, c.bevel, c.align, c.enabled, piece.font};
        HDC dc = GetDC(w);
        // The preview's caption is never reported as cut short.
        const bool elided = !isViewCaption(c) && panelElides(dc, client, look);
        ReleaseDC(w, dc);
        setTip(piece, !hint.empty() ? hint : elided ? caption : std::wstring());
        if (isViewCaption(c)) {
            // Over the preview it covers no more than its band: the frame
            // shows around it.
            const RECT r = pixels(c.bounds);
            HDC measure = GetDC(w);
            // The band is the text's width plus four units on each side, no wider than the
            // control: 80 pixels of text at scale 1 give 88.
            const int band = std::min<int>(r.right - r.left, textWidth(measure, font_, caption) + 2 * toPixels(4));
            ReleaseDC(w, measure);
            // An empty caption gets no width, so nothing covers the preview; HWND_TOP keeps the
            // band above it.
            SetWindowPos(w, HWND_TOP, r.left, r.top, caption.empty() ? 0 : band, r.bottom - r.top, SWP_NOACTIVATE);
        }
        InvalidateRect(w, nullptr, TRUE);
        break;
    }
    case ControlKind::Button: {
        const std::wstring caption = wide(c.caption);
        setWindowText(w, caption);
        if (!isBadge(c)) {
            RECT client{};
            GetClientRect(w, &client);
            // Six units are left for the push button's edges.
            setFont(w, fittedFont(w, caption, static_cast<int>(client.right) - toPixels(6)));
        }
        // A badge stays above the preview it sits over.
        if (isBadge(c) && c.visible) SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
    }
    case ControlKind::Check: {
        const std::wstring caption = wide(c.caption);
        setWindowText(w, caption);
        RECT client{};
        GetClientRect(w, &client);
        // The room left beside the check box's glyph and its gap.
        setFont(w, fittedFont(w, caption, static_cast<int>(client.right) - GetSystemMetrics(SM_CXMENUCHECK) - toPixels(4)));
        SendMessageW(w, BM_SETCHECK, c.checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    }
    case ControlKind::Choice:
        switch (c.style) {
        case ChoiceStyle::Combo: {
            // Rebuilt only when the items differ, so an unchanged list keeps its selection.
            if (piece.items != c.items) {
                piece.items = c.items;
                SendMessageW(w, CB_RESETCONTENT, 0, 0);
                for (const std::string& item : c.items) SendMessageW(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(item).c_str()));
            }
            // The closed box as high as the control.
            const int field = toPixels(c.bounds.height) - 6;
            if (field > 0 && SendMessageW(w, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0) != field) {
                SendMessageW(w, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
            }
            // CB_SETCURSEL with -1 clears the selection, as the model's index may.
            if (SendMessageW(w, CB_GETCURSEL, 0, 0) != c.index) SendMessageW(w, CB_SETCURSEL, static_cast<WPARAM>(c.index), 0);
            break;
        }
        case ChoiceStyle::Radio: syncRadio(piece); break;
        case ChoiceStyle::Pages: syncTabs(piece); break;
        case ChoiceStyle::List: syncList(piece); break;
        }
        break;
    case ControlKind::Group: setWindowText(w, wide(c.caption)); break;
    case ControlKind::Page:
        if (c.parent != nullptr) {
            if (auto p = byControl_.find(c.parent); p != byControl_.end()) syncTabs(*p->second);
        }
        break;
    case ControlKind::View:
    case ControlKind::Rule: break;
    }
}

// A field with no maximum gets a limit of 32767.
void WinFormWindow::syncField(Piece& piece) {
    Control& c = *piece.c;
    HWND w = piece.hwnd;
    const int limit = c.maxLength > 0 ? c.maxLength : 32767;
    if (static_cast<int>(SendMessageW(w, EM_GETLIMITTEXT, 0, 0)) != limit) SendMessageW(w, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);
    const LONG_PTR align = c.align == Align::Center ? ES_CENTER : c.align == Align::Right ? ES_RIGHT : ES_LEFT;
    const LONG_PTR style = GetWindowLongPtrW(w, GWL_STYLE);
    // Only the alignment bits are replaced in the existing style; a change redraws the field.
    if ((style & (ES_CENTER | ES_RIGHT)) != align) {
        SetWindowLongPtrW(w, GWL_STYLE, (style & ~static_cast<LONG_PTR>(ES_CENTER | ES_RIGHT)) | align);
        InvalidateRect(w, nullptr, TRUE);
    }
    const std::wstring text = wide(c.text);
    const std::wstring shown = windowText(w);
    // Only during typeAt's dispatch is typingInto_ this control. For "12.5" becoming "12.75",
    // three characters match in front and one at the back, so the empty selection at 3 is replaced
    // by "7", as one step the field can undo.
    if (shown != text && typingInto_ == &c) {
        // The key typed: only the part that differs is replaced, as an edit
        // the field can take back, its cursor after it.
        std::size_t front = 0;
        while (front < shown.size() && front < text.size() && shown[front] == text[front]) ++front;
        std::size_t back = 0;
        while (back < shown.size() - front && back < text.size() - front &&
               shown[shown.size() - 1 - back] == text[text.size() - 1 - back]) {
            ++back;
        }
        SendMessageW(w, EM_SETSEL, front, shown.size() - back);
        const std::wstring middle = text.substr(front, text.size() - back - front);
        SendMessageW(w, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(middle.c_str()));
    } else if (shown != text) {
        DWORD start = 0;
        SendMessageW(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        SetWindowTextW(w, text.c_str());
        if (GetFocus() == w) {
            const auto cursor = std::min<std::size_t>(start, text.size());
            SendMessageW(w, EM_SETSEL, cursor, cursor);
        }
    }
    refit(piece);
    InvalidateRect(w, nullptr, TRUE);
}

// Measures the text against the client width less both margins and one pixel, trying the window's
// font, then 95 down to 60 percent, and takes the first face that fits.
void WinFormWindow::refit(Piece& piece) {
    Control& c = *piece.c;
    HWND w = piece.hwnd;
    const std::wstring shown = windowText(w);
    RECT client{};
    GetClientRect(w, &client);
    // The value's margins, as the windows were drawn with.
    const int margin = std::max(1, toPixels(1));
    const int room = static_cast<int>(client.right - client.left) - 2 * margin - 1;
    HDC dc = GetDC(w);
    auto fits = [&](HFONT font) { return textWidth(dc, font, shown) <= room; };
    // A value too wide for the field at the window's font is drawn narrower,
    // down to 60 percent.
    int stretch = 0;
    if (!fits(font_)) {
        for (int s = 95; s >= 60; s -= 5) {
            if (fits(narrowFont(s))) {
                stretch = s;
                break;
            }
        }
    }
    HFONT font = stretch == 0 ? font_ : narrowFont(stretch);
    // The font is sent only when the stretch or the field's current font differs.
    if (stretch != piece.stretch || reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)) != font) {
        piece.stretch = stretch;
        SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // A new face sets margins of its own.
    if (SendMessageW(w, EM_GETMARGINS, 0, 0) != MAKELONG(margin, margin)) {
        SendMessageW(w, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(margin, margin));
    }
    const bool whole = fits(font);
    ReleaseDC(w, dc);
    // One too wide even so ends in an ellipsis while it is not edited.
    const bool elided = !whole && GetFocus() != w;
    if (elided != piece.elided) {
        piece.elided = elided;
        InvalidateRect(w, nullptr, TRUE);
    }
    // The hint takes the tip when there is one; otherwise the text when it is not shown whole,
    // with the mark's note on its own line.
    std::wstring tip = wide(c.hint);
    if (tip.empty()) {
        if (!whole) tip = shown;
        const std::wstring note = wide(c.markNote);
        if (!note.empty()) tip += (tip.empty() ? L"" : L"\n") + note;
    }
    setTip(piece, tip);
}

// Buttons are made again only when the items change; the first carries WS_GROUP and WS_TABSTOP, so
// Tab enters the group once and the arrow keys move inside it.
void WinFormWindow::syncRadio(Piece& piece) {
    Control& c = *piece.c;
    if (piece.items != c.items) {
        piece.items = c.items;
        for (HWND b : piece.buttons) DestroyWindow(b);
        piece.buttons.clear();
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            DWORD style = WS_CHILD | WS_VISIBLE | BS_RADIOBUTTON | (i == 0 ? WS_GROUP | WS_TABSTOP : 0);
            HWND b = CreateWindowExW(0, WC_BUTTONW, wide(c.items[i]).c_str(), style, 0, 0, 10, 10, piece.hwnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), GetModuleHandleW(nullptr), nullptr);
            SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
            piece.buttons.push_back(b);
        }
    }
    // One button under the other in the frame, margins of 6, 2, 2, 2.
    RECT client{};
    GetClientRect(piece.hwnd, &client);
    const int n = std::max<int>(1, static_cast<int>(piece.buttons.size()));
    const int left = toPixels(6), top = toPixels(2), right = toPixels(2), bottom = toPixels(2);
    // Each button's height is the client height less the top and bottom margins, shared out: 60
    // pixels and three items at scale 1 give rows of 18 at 2, 20 and 38.
    const int height = std::max(1, static_cast<int>(client.bottom - top - bottom) / n);
    // The items in one face, narrower where one is too wide.
    std::wstring lines;
    for (const std::string& item : c.items) lines += wide(item) + L"\n";
    if (!lines.empty()) lines.pop_back();
    // One face for every button, fitted to the widest item beside the glyph and its gap.
    HFONT font = fittedFont(piece.hwnd, lines, static_cast<int>(client.right) - left - right - GetSystemMetrics(SM_CXMENUCHECK) - toPixels(4));
    for (std::size_t i = 0; i < piece.buttons.size(); ++i) {
        setFont(piece.buttons[i], font);
        MoveWindow(piece.buttons[i], left, top + static_cast<int>(i) * height, std::max(1, static_cast<int>(client.right) - left - right),
                   height, TRUE);
        const bool on = static_cast<int>(i) == c.index;
        SendMessageW(piece.buttons[i], BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        // Enabled with the group on every sync.
        EnableWindow(piece.buttons[i], c.enabled);
    }
}

// The tab pitch is at most 46 units and shrinks so every tab fits within the control less six
// units: 200 pixels and four pages at scale 1 give min(46, 194 / 4) = 46, so tabs 43 wide.
void WinFormWindow::syncTabs(Piece& piece) {
    Control& c = *piece.c;
    HWND tabs = piece.hwnd;
    // The tabs: buttons of one size above the pages.
    constexpr int kWidth = 45, kHeight = 18, kGap = 1, kTop = 2, kBelow = 2;
    // One pitch apart, all of them within the control (the system keeps a
    // few pixels of its own at the ends).
    RECT bar{};
    GetClientRect(tabs, &bar);
    const int tabCount = std::max<int>(1, static_cast<int>(piece.pages.size()));
    const int pitch = std::min(toPixels(kWidth + kGap), (static_cast<int>(bar.right) - toPixels(6)) / tabCount);
    // The system puts three pixels of its own between two buttons.
    const int itemWidth = std::max(8, pitch - 3);
    // No padding, and a minimum below the fixed width, so TCM_SETITEMSIZE alone sets each tab's
    // size.
    SendMessageW(tabs, TCM_SETPADDING, 0, MAKELPARAM(0, 0));
    SendMessageW(tabs, TCM_SETMINTABWIDTH, 0, toPixels(8));
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    for (std::size_t i = 0; i < piece.pages.size(); ++i) {
        std::wstring caption = wide(piece.pages[i]->c->caption);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        if (static_cast<int>(i) >= count) {
            SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
        } else {
            // A tab's caption is read back, up to 127 characters, and written only when it
            // differs.
            wchar_t now[128] = {};
            TCITEMW read{};
            read.mask = TCIF_TEXT;
            read.pszText = now;
            read.cchTextMax = 127;
            SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&read));
            if (caption != now) SendMessageW(tabs, TCM_SETITEMW, i, reinterpret_cast<LPARAM>(&item));
        }
    }
    SendMessageW(tabs, TCM_SETITEMSIZE, 0, MAKELPARAM(itemWidth, toPixels(kHeight)));
    // One face for the tabs, narrower where a caption is too wide.
    std::wstring captions;
    for (Piece* page : piece.pages) captions += wide(page->c->caption) + L"\n";
    if (!captions.empty()) captions.pop_back();
    // Four pixels inside each tab are kept free of text.
    setFont(tabs, fittedFont(tabs, captions, itemWidth - 4));
    // A negative index leaves the selected tab as it is.
    if (c.index >= 0 && SendMessageW(tabs, TCM_GETCURSEL, 0, 0) != c.index) SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(c.index), 0);
    // The pages fill the control below the tabs.
    RECT client{};
    GetClientRect(tabs, &client);
    // The pages start below the tabs, 2 + 18 + 2 = 22 units down, and fill the rest of the
    // control.
    const int top = toPixels(kTop + kHeight + kBelow);
    for (std::size_t i = 0; i < piece.pages.size(); ++i) {
        HWND page = piece.pages[i]->hwnd;
        RECT now{};
        GetWindowRect(page, &now);
        MapWindowPoints(HWND_DESKTOP, tabs, reinterpret_cast<POINT*>(&now), 2);
        const RECT want{0, top, client.right, std::max<LONG>(top, client.bottom)};
        if (!EqualRect(&now, &want)) MoveWindow(page, want.left, want.top, want.right - want.left, want.bottom - want.top, TRUE);
        const bool show = static_cast<int>(i) == c.index && piece.pages[i]->c->visible;
        // Filled before it shows, so its children exist when it appears.
        if (show) fillPage(*piece.pages[i]->c);
        const bool shown = (GetWindowLongW(page, GWL_STYLE) & WS_VISIBLE) != 0;
        if (show != shown) ShowWindow(page, show ? SW_SHOWNA : SW_HIDE);
    }
}

// Column heads are rebuilt only when they change, each as wide as its text plus 12 units and at
// least 60.
void WinFormWindow::syncList(Piece& piece) {
    Control& c = *piece.c;
    HWND list = piece.hwnd;
    bool widen = false;
    const double s = scale();
    auto measure = [&](const std::wstring& text) {
        return static_cast<int>(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
    };
    if (piece.heads != c.columns) {
        piece.heads = c.columns;
        // Deletes column 0 until the list has none left, when the call returns false.
        while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
        }
        for (std::size_t i = 0; i < c.columns.size(); ++i) {
            std::wstring head = wide(c.columns[i]);
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = head.data();
            column.cx = std::max(measure(head) + static_cast<int>(12 * s), static_cast<int>(60 * s));
            SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
        }
        widen = true;
    }
    const int count = static_cast<int>(c.items.size());
    // Rows are changed in place, added or taken away at the end: the rows
    // that stay keep their place and the list its scroll position.
    while (static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) > count) {
        SendMessageW(list, LVM_DELETEITEM, SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) - 1, 0);
        widen = true;
    }
    piece.rows.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string& row = c.items[static_cast<std::size_t>(i)];
        const bool added = i >= static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        // A row whose text is unchanged is skipped.
        if (!added && piece.rows[static_cast<std::size_t>(i)] == row) continue;
        std::vector<std::wstring> cells = cellsOf(row);
        // Padded to the column count, so a row with fewer cells clears its old sub-items.
        cells.resize(std::max(cells.size(), c.columns.size()));
        for (std::size_t k = 0; k < cells.size(); ++k) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = i;
            item.iSubItem = static_cast<int>(k);
            item.pszText = cells[k].data();
            if (k == 0 && added) {
                // A new row is inserted with its first cell; its other cells are set as sub-items.
                SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            } else {
                SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            }
        }
        piece.rows[static_cast<std::size_t>(i)] = row;
        widen = true;
    }
    // Runs only when columns or rows changed. Every column but the last widens, never narrows, to
    // its widest cell plus 12 units, between 60 units and half the list; the last fills the rest.
    if (widen && !c.columns.empty()) {
        // Columns but the last grow to show their widest cell, to half the
        // list's width; the last fills the rest.
        RECT client{};
        GetClientRect(list, &client);
        const int most = std::max(static_cast<int>(60 * s), static_cast<int>(client.right) / 2);
        for (std::size_t k = 0; k + 1 < c.columns.size(); ++k) {
            int wanted = measure(wide(c.columns[k])) + static_cast<int>(12 * s);
            for (const std::string& row : c.items) {
                std::vector<std::wstring> cells = cellsOf(row);
                if (k < cells.size()) wanted = std::max(wanted, measure(cells[k]) + static_cast<int>(12 * s));
            }
            wanted = std::min(most, std::max(wanted, static_cast<int>(60 * s)));
            if (wanted > static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, k, 0))) {
                SendMessageW(list, LVM_SETCOLUMNWIDTH, k, wanted);
            }
        }
        SendMessageW(list, LVM_SETCOLUMNWIDTH, c.columns.size() - 1, LVSCW_AUTOSIZE_USEHEADER);
    }
    // An index outside the rows clears the selection of every row, item -1 standing for all.
    const int selected = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    if (selected != c.index) {
        LVITEMW state{};
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        if (c.index >= 0 && c.index < count) {
            state.state = LVIS_SELECTED | LVIS_FOCUSED;
            SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(c.index), reinterpret_cast<LPARAM>(&state));
            SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(c.index), FALSE);
        } else {
            state.state = 0;
            SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
        }
    }
}

// Before the window exists, a visible form builds it; build calls here again, this time with a
// window.
void WinFormWindow::syncWindow() {
    if (hwnd_ == nullptr) {
        // Made as its form first shows (build ends here again).
        if (form_.visible()) build();
        return;
    }
    Syncing syncing(syncing_);
    setWindowText(hwnd_, wide(form_.caption()));
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE));
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int unitsW = form_.width() - kFrameWidth, unitsH = form_.height() - kFrameHeight;
    // A client area that already shows the form's size (within a rounding)
    // is left as the user made it.
    if (!IsIconic(hwnd_) && !IsZoomed(hwnd_) &&
        (toUnits(client.right) != unitsW || toUnits(client.bottom) != unitsH)) {
        RECT outer{0, 0, toPixels(unitsW), toPixels(unitsH)};
        AdjustWindowRectEx(&outer, style, FALSE, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
        SetWindowPos(hwnd_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (form_.visible()) {
        if (!IsWindowVisible(hwnd_)) {
            // First showing: centred unless already placed; the preview is painted at once, then
            // makeRest adds everything else.
            if (!placed_) centreOnScreen();
            ShowWindow(hwnd_, SW_SHOW);
            SetForegroundWindow(hwnd_);
            if (holdRest_) {
                // The preview's first frame, then everything else.
                if (view_ != nullptr) UpdateWindow(view_->hwnd());
                makeRest();
            }
        } else if (form_.raiseCount() != raiseCount_) {
            if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
            SetForegroundWindow(hwnd_);
        }
    } else if (IsWindowVisible(hwnd_)) {
        ShowWindow(hwnd_, SW_HIDE);
    }
    // The form's count is copied each time, so one request raises the window once.
    raiseCount_ = form_.raiseCount();
}

// Makes the control if needed; a null handle means the form has no such control.
void WinFormWindow::focusControl(Control& c) {
    HWND w = handleFor(c);
    if (w == nullptr) return;
    if (IsWindowVisible(hwnd_)) {
        if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
        SetForegroundWindow(hwnd_);
    }
    SetFocus(w);
    // A field focused this way selects its whole value.
    if (c.kind == ControlKind::Edit) SendMessageW(w, EM_SETSEL, 0, -1);
}

// --- user to model ---

void WinFormWindow::forward(Control* c, const std::function<void()>& event) {
    ++gRunning;
    editor_.dispatch(event);
    --gRunning;
    if (c != nullptr) syncControl(*c);
    if (editor_.terminated()) PostQuitMessage(editor_.exitCode());
}

// A disabled main window means a modal dialog owns the input.
void WinFormWindow::lookAtGameFiles() {
    // Not while a dialog of a running operation waits for its answer (the
    // check's own message among them).
    if (gRunning > 0 || editor_.terminated() || !IsWindowEnabled(hwnd_)) return;
    forward(nullptr, [&] { editor_.checkGameFiles(); });
}

Editor::CloseAnswer WinFormWindow::askBeforeClosing() { return closeAnswerOf(editor_.ui.ask(closeQuestion())); }

// The main window asks through mayClose whether unsaved edits may be lost, then hides and ends the
// message loop with the editor's exit code if it has ended; a small window hides its form through
// the model.
void WinFormWindow::close() {
    if (onClose_ == OnClose::EndProgram) {
        // Edits neither exported nor saved are not lost without a word.
        if (!editor_.terminated() && !editor_.mayClose([this] { return askOnClose(); })) return;
        ShowWindow(hwnd_, SW_HIDE);
        PostQuitMessage(editor_.terminated() ? editor_.exitCode() : 0);
        return;
    }
    forward(nullptr, [&] { form_.hide(); });
}

// A window without a preview hands the task to the first window that has one.
void WinFormWindow::savePreview() {
    if (view_ == nullptr) {
        for (WinFormWindow* w : gWindows) {
            if (w->view_ != nullptr) {
                w->savePreview();
                return;
            }
        }
        return;
    }
    forward(nullptr, [&] {
        savePreviewImage(editor_, [&](const std::string& path) {
            int width = 0, height = 0;
            const std::vector<std::uint8_t> frame = view_->readFrame(width, height);
            // An empty frame raises FileError from inside the writer, so savePreviewImage sees the
            // failure.
            if (frame.empty()) throw FileError("The preview has no picture to save in " + path + ".");
            writePng(path, width, height, frame);
        });
    });
}

// Only letters, digits, plus and minus make a chord; every other key, and a chord with no window
// key, returns false so the dialog handling goes on.
bool WinFormWindow::runWindowKey(UINT vk) {
    KeyChord chord;
    chord.ctrl = keyDown(VK_CONTROL);
    chord.shift = keyDown(VK_SHIFT);
    chord.alt = keyDown(VK_MENU);
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        chord.key = static_cast<char32_t>(vk);
    } else if (vk == VK_OEM_PLUS || vk == VK_ADD) {
        chord.key = '+';
    } else if (vk == VK_OEM_MINUS || vk == VK_SUBTRACT) {
        chord.key = '-';
    } else {
        return false;
    }
    const std::optional<WindowKey> key = windowKeyOf(chord);
    if (!key) return false;
    switch (*key) {
    case WindowKey::Undo: forward(nullptr, [&] { editor_.undo(); }); break;
    case WindowKey::Redo: forward(nullptr, [&] { editor_.redo(); }); break;
    case WindowKey::Changes: forward(nullptr, [&] { showChanges(editor_); }); break;
    // A beep at either end of the steps.
    case WindowKey::ZoomIn:
        // changeZoom returns false at the first or last step, or when the monitor caps the zoom.
        if (!changeZoom(zoomIn(gZoom))) editor_.ui.beep();
        break;
    case WindowKey::ZoomOut:
        if (!changeZoom(zoomOut(gZoom))) editor_.ui.beep();
        break;
    // The first step is the actual size.
    case WindowKey::ActualSize: changeZoom(kZoomSteps.front()); break;
    case WindowKey::SavePreview: savePreview(); break;
    }
    return true;
}

// Finds the window the message's top-level ancestor belongs to; messages of other windows are left
// to the caller.
bool WinFormWindow::preTranslate(MSG& message) {
    if (message.hwnd == nullptr) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    WinFormWindow* window = nullptr;
    for (WinFormWindow* w : gWindows) {
        if (w->hwnd_ == root) window = w;
    }
    if (window == nullptr) return false;
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        const UINT vk = static_cast<UINT>(message.wParam);
        if (window->runWindowKey(vk)) return true;
        const bool plain = !keyDown(VK_CONTROL) && !keyDown(VK_MENU) && !keyDown(VK_SHIFT);
        // Plain Return and Escape never reach IsDialogMessage, so the system's default-button and
        // cancel handling does not apply.
        if ((vk == VK_RETURN || vk == VK_ESCAPE) && plain) {
            HWND focus = GetFocus();
            Piece* piece = window->pieceOf(focus);
            if (piece == nullptr && focus != nullptr) piece = window->pieceOf(GetParent(focus));  // a combo box's field
            if (piece != nullptr && piece->c->kind == ControlKind::Choice && piece->c->style == ChoiceStyle::Combo &&
                SendMessageW(piece->hwnd, CB_GETDROPPEDSTATE, 0, 0)) {
                return false;  // the open list takes them
            }
            if (piece != nullptr && piece->c->kind == ControlKind::Edit) {
                // Return, Escape: the filter judges them; one it lets pass
                // goes on to the window.
                char result = 0;
                Control& c = *piece->c;
                window->forward(&c, [&] { result = window->form_.userKey(c, vk == VK_RETURN ? '\r' : '\x1b'); });
                // A zero result means the filter took the key.
                if (result == 0) return true;
            }
            // Return on a list with a row chosen acts as a double click on it.
            if (piece != nullptr && vk == VK_RETURN && piece->c->kind == ControlKind::Choice &&
                piece->c->style == ChoiceStyle::List && piece->c->index >= 0) {
                Control& c = *piece->c;
                window->forward(&c, [&] { window->form_.userDoubleClick(c, false); });
                return true;
            }
            if (window->onClose_ == OnClose::HideForm) {
                // A small window closes with Escape as from its title bar;
                // Return presses its one button.
                if (vk == VK_ESCAPE) {
                    window->close();
                } else if (Control* button = returnButton(window->form_)) {
                    window->forward(button, [&] { window->form_.userClick(*button); });
                }
            }
            return true;
        }
    }
    return IsDialogMessageW(root, &message) != FALSE;
}

// typingInto_ is saved and restored, so a nested edit does not lose the outer one. The model
// returns the cursor, or nothing when it changed nothing; the cursor is kept within the new text.
void WinFormWindow::typeAt(Piece& piece, const std::function<std::optional<std::size_t>()>& key) {
    std::optional<std::size_t> cursor;
    Control& c = *piece.c;
    const Control* outer = typingInto_;
    typingInto_ = &c;
    forward(&c, [&] { cursor = key(); });
    typingInto_ = outer;
    if (!cursor) return;  // nothing changed: the selection stays
    Syncing syncing(syncing_);
    const std::size_t length = static_cast<std::size_t>(GetWindowTextLengthW(piece.hwnd));
    const std::size_t at = std::min(*cursor, length);
    SendMessageW(piece.hwnd, EM_SETSEL, at, at);
}

bool WinFormWindow::typeChar(Piece& piece, wchar_t code) {
    Control& c = *piece.c;
    DWORD from = 0, to = 0;
    SendMessageW(piece.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    // The selection in either direction becomes a start and a length.
    const std::size_t start = std::min(from, to), size = (from > to ? from - to : to - from);
    if (code == L'\r' || code == 0x1B) {
        // Reached only when sent to the field itself: the filter judges it.
        forward(&c, [&] { form_.userKey(c, code == L'\r' ? '\r' : '\x1b'); });
        return true;
    }
    // Backspace goes on to the model; other control characters stay with the field.
    if (code != 8 && (code < 0x20 || code == 0x7F)) return false;  // Ctrl+C, Ctrl+V, ...: the field's own
    // A lone half of a surrogate pair never maps to a code page 1252 byte.
    const int byte = code >= 0xD800 && code <= 0xDFFF ? -1 : unicodeToCp1252(code);
    if (byte < 0) {  // the program's code page has no such character
        editor_.ui.beep();
        return true;
    }
    const char typed = static_cast<char>(byte);
    typeAt(piece, [&] { return form_.userTypeKeyAt(c, typed, start, size); });
    return true;
}

// Controls without a name take no mouse events. A left click with a double click gives, in order:
// press, release, click, press, double click, release; the last release adds no click.
std::optional<LRESULT> WinFormWindow::relayMouse(Piece& piece, UINT message, WPARAM wParam, LPARAM lParam) {
    Control& c = *piece.c;
    if (c.name.empty()) return std::nullopt;
    MouseButton button = MouseButton::Left;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        button = message == WM_LBUTTONDOWN ? MouseButton::Left : message == WM_RBUTTONDOWN ? MouseButton::Right : MouseButton::Middle;
        piece.pressed = true;
        // A left press clears a double click whose release was lost.
        if (button == MouseButton::Left) piece.afterDouble = false;  // a release lost to a dialog
        SetCapture(piece.hwnd);
        forward(&c, [&] { form_.userPress(c, button); });
        break;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        button = message == WM_LBUTTONDBLCLK ? MouseButton::Left : message == WM_RBUTTONDBLCLK ? MouseButton::Right : MouseButton::Middle;
        // The system sends the double click in place of the second press.
        if (!piece.pressed) forward(&c, [&] { form_.userPress(c, button); });
        piece.pressed = true;
        SetCapture(piece.hwnd);
        if (button == MouseButton::Left) {
            piece.afterDouble = true;
            forward(&c, [&] { form_.userDoubleClick(c, false); });
        }
        break;
    case WM_MOUSEMOVE:
        if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0) forward(nullptr, [&] { form_.userMove(); });
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        button = message == WM_LBUTTONUP ? MouseButton::Left : message == WM_RBUTTONUP ? MouseButton::Right : MouseButton::Middle;
        piece.pressed = false;
        RECT client{};
        GetClientRect(piece.hwnd, &client);
        const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool over = PtInRect(&client, at) != FALSE;
        const bool endsDouble = button == MouseButton::Left && piece.afterDouble;
        if (button == MouseButton::Left) piece.afterDouble = false;
        // Capture is released only once no button is still held.
        if ((wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) == 0 && GetCapture() == piece.hwnd) ReleaseCapture();
        forward(nullptr, [&] { form_.userRelease(); });
        // A click counts only for the left button, released over the control, and not ending a
        // double click.
        if (button == MouseButton::Left && over && !endsDouble) forward(&c, [&] { form_.userClick(c); });
        break;
    }
    default: break;
    }
    return std::nullopt;
}

// --- window procedures ---

LRESULT CALLBACK WinFormWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* window = reinterpret_cast<WinFormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return window->handle(message, wParam, lParam);
}

LRESULT WinFormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Children's notifications to the top window are handled first.
    if (std::optional<LRESULT> done = childMessage(message, wParam, lParam)) return *done;
    switch (message) {
    case WM_CLOSE: close(); return 0;
    case WM_SIZE:
        // Dropped while the window itself is resizing (syncing) and when minimized; the client
        // size in units plus the frame becomes the form's size.
        if (wParam != SIZE_MINIMIZED && syncing_ == 0) {
            const int w = toUnits(LOWORD(lParam)) + kFrameWidth, h = toUnits(HIWORD(lParam)) + kFrameHeight;
            if (w != form_.width() || h != form_.height()) forward(nullptr, [&] { form_.setSize(w, h); });
        }
        return 0;
    case WM_GETMINMAXINFO:
        if (form_.minWidth() + form_.minHeight() > 0) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // The form's minimum, converted to the outer window size the system tracks.
            RECT outer{0, 0, toPixels(std::max(0, form_.minWidth() - kFrameWidth)), toPixels(std::max(0, form_.minHeight() - kFrameHeight))};
            AdjustWindowRectEx(&outer, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)), FALSE,
                               static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
            info->ptMinTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
        }
        return 0;
    case WM_ACTIVATEAPP:
        // The program became the active one again: another program may have
        // changed the game's files meanwhile.
        if (wParam != FALSE && onClose_ == OnClose::EndProgram) lookAtGameFiles();
        return 0;
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        std::string path;
        // Index 0xFFFFFFFF asks for the count: only a drop of exactly one file is taken.
        if (onClose_ == OnClose::EndProgram && DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
            const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
            std::wstring name(length + 1, L'\0');
            DragQueryFileW(drop, 0, name.data(), length + 1);
            name.resize(length);
            path = narrow(name);
        }
        DragFinish(drop);
        // One value set file loads once the drop is over: a message it shows
        // must not hold the program the file came from.
        if (!path.empty() && isValueSetName(path)) {
            droppedFile_ = path;
            PostMessageW(hwnd_, kLoadDropped, 0, 0);
        }
        return 0;
    }
    case kLoadDropped: {
        // Taken and cleared, so a second posted message finds nothing to load.
        const std::string file = std::exchange(droppedFile_, {});
        if (!file.empty()) forward(nullptr, [&] { loadDroppedFile(editor_, file); });
        return 0;
    }
    case WM_CONTEXTMENU: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // -1, -1 means the menu was asked for from the keyboard; it opens at the window's centre.
        if (at.x == -1 && at.y == -1) {
            RECT frame{};
            GetWindowRect(hwnd_, &frame);
            at = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
        }
        showContextMenu(at);
        return 0;
    }
    case WM_SYSCOMMAND:
        // The system keeps the low four bits of a system command for itself, so they are masked.
        if ((wParam & 0xFFF0) == kSavePreviewCommand) {
            savePreview();
            return 0;
        }
        break;
    case 0x02E0: {  // WM_DPICHANGED: the window moved to a monitor of another density
        // The new density is shared, so every window is rescaled; this window first takes the
        // rectangle the system suggests.
        gDpi = LOWORD(wParam);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        for (WinFormWindow* w : gWindows) w->applyScale();
        if (onScaleChanged) onScaleChanged(scale());
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

void WinFormWindow::showContextMenu(POINT screen) {
    HMENU menu = CreatePopupMenu();
    // Zoom in is greyed at the last step and zoom out at the first; the current step is checked.
    AppendMenuW(menu, MF_STRING | (gZoom < kZoomSteps.back() ? 0u : MF_GRAYED), kZoomInCommand, L"Zoom In\tCtrl++");
    AppendMenuW(menu, MF_STRING | (gZoom > kZoomSteps.front() ? 0u : MF_GRAYED), kZoomOutCommand, L"Zoom Out\tCtrl+-");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    HMENU steps = CreatePopupMenu();
    for (std::size_t i = 0; i < kZoomSteps.size(); ++i) {
        std::wstring label = std::to_wstring(kZoomSteps[i]) + L" %";
        if (i == 0) label += L"\tCtrl+0";
        AppendMenuW(steps, MF_STRING | (kZoomSteps[i] == gZoom ? MF_CHECKED : 0u), kZoomStepCommand + i, label.c_str());
    }
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(steps), L"Zoom");
    if (view_ != nullptr) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, kSavePreviewCommand, (widen(kSavePreviewCaption) + L"\tCtrl+Shift+S").c_str());
    }
    // TPM_RETURNCMD returns the chosen command instead of posting WM_COMMAND; destroying the menu
    // also destroys its zoom submenu.
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (command == kZoomInCommand) changeZoom(zoomIn(gZoom));
    if (command == kZoomOutCommand) changeZoom(zoomOut(gZoom));
    if (command >= kZoomStepCommand && command < kZoomStepCommand + kZoomSteps.size()) {
        changeZoom(kZoomSteps[command - kZoomStepCommand]);
    }
    if (command == kSavePreviewCommand) savePreview();
}

// Handles what children send their parent, for the top window and for the pieces that contain
// others; nullopt lets the caller go on.
std::optional<LRESULT> WinFormWindow::childMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(lParam);
        if (from == nullptr) return std::nullopt;
        const UINT code = HIWORD(wParam);
        Piece* piece = pieceOf(from);
        if (piece == nullptr) {
            // A radio button: its group is its parent.
            Piece* group = pieceOf(GetParent(from));
            if (group == nullptr || code != BN_CLICKED || syncing_ != 0) return std::nullopt;
            const auto it = std::find(group->buttons.begin(), group->buttons.end(), from);
            if (it == group->buttons.end()) return std::nullopt;
            Control& c = *group->c;
            const int index = static_cast<int>(it - group->buttons.begin());
            forward(&c, [&] { form_.userChoose(c, index); });
            return 0;
        }
        Control& c = *piece->c;
        // Notifications while syncing, or from unnamed controls, are swallowed.
        if (syncing_ != 0 || c.name.empty()) return 0;
        switch (c.kind) {
        case ControlKind::Edit:
            // Pasting, cutting, the field's own undo: the user changed the text.
            if (code == EN_CHANGE && typingInto_ != &c) {
                const std::string text = cp1252Of(windowText(from));
                if (text != c.text) forward(&c, [&] { form_.userEdit(c, text); });
            }
            // Focus changes may turn the ellipsis on or off.
            if (code == EN_SETFOCUS || code == EN_KILLFOCUS) refit(*piece);
            break;
        case ControlKind::Button:
        case ControlKind::Check:
            if (code == BN_CLICKED) forward(&c, [&] { form_.userClick(c); });
            break;
        case ControlKind::Choice:
            if (c.style == ChoiceStyle::Combo) {
                const int index = static_cast<int>(SendMessageW(from, CB_GETCURSEL, 0, 0));
                const bool open = SendMessageW(from, CB_GETDROPPEDSTATE, 0, 0) != 0;
                // A closed box changing with the keys reports at once; an open one reports when
                // the choice ends, and only if it differs.
                if ((code == CBN_SELCHANGE && !open) || (code == CBN_SELENDOK && index != c.index)) {
                    forward(&c, [&] { form_.userChoose(c, index); });
                }
            }
            break;
        default: break;
        }
        return 0;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        Piece* piece = pieceOf(header->hwndFrom);
        if (piece == nullptr || syncing_ != 0 || piece->c->name.empty()) return std::nullopt;
        Control& c = *piece->c;
        if (c.kind != ControlKind::Choice) return std::nullopt;
        if (c.style == ChoiceStyle::Pages && header->code == TCN_SELCHANGE) {
            const int index = static_cast<int>(SendMessageW(piece->hwnd, TCM_GETCURSEL, 0, 0));
            forward(&c, [&] { form_.userChoose(c, index); });
            return 0;
        }
        if (c.style == ChoiceStyle::List) {
            if (header->code == LVN_ITEMCHANGED) {
                const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
                if ((change->uChanged & LVIF_STATE) != 0 && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED) != 0) {
                    // The row lost and the row gained come one by one: the
                    // choice is read once both have.
                    PostMessageW(hwnd_, kListChosen, 0, reinterpret_cast<LPARAM>(piece->hwnd));
                }
                return 0;
            }
            // Only a double click on a row counts, not one on empty space.
            if (header->code == NM_DBLCLK && reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem >= 0) {
                // The press that selected the row came first, as its choice.
                forward(&c, [&] { form_.userDoubleClick(c, false); });
                return 0;
            }
        }
        return std::nullopt;
    }
    case kListChosen: {
        Piece* piece = pieceOf(reinterpret_cast<HWND>(lParam));
        if (piece == nullptr) return 0;
        Control& c = *piece->c;
        // -1 when no row is selected.
        const int index = static_cast<int>(SendMessageW(piece->hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (index != c.index) forward(&c, [&] { form_.userChoose(c, index); });
        return 0;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        Piece* piece = pieceOf(item->hwndItem);
        if (piece == nullptr) return std::nullopt;
        // The badge is the only owner-drawn piece.
        paintBadge(item->hDC, item->rcItem, windowText(item->hwndItem), boldFont_, (item->itemState & ODS_SELECTED) != 0,
                   (item->itemState & ODS_FOCUS) != 0);
        return TRUE;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
        Piece* piece = pieceOf(reinterpret_cast<HWND>(lParam));
        // Anything but a field draws on the button face, even inside a group; a disabled or
        // read-only field sends WM_CTLCOLORSTATIC and is handled below with the fields.
        if (message != WM_CTLCOLOREDIT && (piece == nullptr || piece->c->kind != ControlKind::Edit)) {
            // Check boxes, radio buttons and lines stand on the window's face,
            // inside a group too.
            auto dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        // Unmarked fields keep the system's colours.
        if (piece == nullptr || piece->c->kind != ControlKind::Edit || piece->c->mark == Mark::None) return std::nullopt;
        // A marked field is drawn on the mark's tint; its text keeps its colour.
        auto dc = reinterpret_cast<HDC>(wParam);
        const bool enabled = piece->c->enabled;
        SetBkColor(dc, tintColour(piece->c->mark, enabled));
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        return reinterpret_cast<LRESULT>(tintBrush(piece->c->mark, enabled));
    }
    default: break;
    }
    return std::nullopt;
}

LRESULT CALLBACK WinFormWindow::pieceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* piece = reinterpret_cast<Piece*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (piece == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return piece->owner->pieceMessage(*piece, message, wParam, lParam, false);
}

// The subclass is removed as the window is destroyed, before its Piece may be gone.
LRESULT CALLBACK WinFormWindow::subclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* piece = reinterpret_cast<Piece*>(data);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(hwnd, &WinFormWindow::subclassProc, 1);
        return DefSubclassProc(hwnd, message, wParam, lParam);
    }
    return piece->owner->pieceMessage(*piece, message, wParam, lParam, true);
}

// Fields and the preview are handled first; every other piece passes its children's messages to
// childMessage, then groups and subclassed controls draw as the system does, and the hand-drawn
// pieces paint themselves.
LRESULT WinFormWindow::pieceMessage(Piece& piece, UINT message, WPARAM wParam, LPARAM lParam, bool subclassed) {
    HWND hwnd = piece.hwnd;
    Control& c = *piece.c;
    auto fallback = [&] {
        return subclassed ? DefSubclassProc(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
    };
    // What the children of groups, pages and frames send their parent.
    if (c.kind != ControlKind::Edit && c.kind != ControlKind::View) {
        if (std::optional<LRESULT> done = childMessage(message, wParam, lParam)) return *done;
    }
    switch (c.kind) {
    case ControlKind::Edit:
        switch (message) {
        case WM_CHAR:
            // typeChar returns false for control characters, which the field handles itself.
            if (typeChar(piece, static_cast<wchar_t>(wParam))) return 0;
            return fallback();
        case WM_KEYDOWN:
            // Plain Delete goes to the model; Shift+Delete is a cut, left to the field, and it
            // reaches the model through EN_CHANGE.
            if (wParam == VK_DELETE && !keyDown(VK_SHIFT)) {
                DWORD from = 0, to = 0;
                SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
                typeAt(piece, [&] { return form_.userDeleteAt(c, std::min(from, to), from > to ? from - to : to - from); });
                return 0;
            }
            return fallback();
        case WM_SETCURSOR:
            // A field whose value follows the mouse says so.
            if (c.on.move && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
                return TRUE;
            }
            return fallback();
        case WM_LBUTTONDBLCLK: {
            relayMouse(piece, message, wParam, lParam);
            const LRESULT result = fallback();
            // After the default handling selects a word, the whole value is selected.
            SendMessageW(hwnd, EM_SETSEL, 0, -1);  // a field holds one value: all of it
            return result;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            relayMouse(piece, message, wParam, lParam);
            return fallback();
        case WM_CONTEXTMENU:
            // A control with a press handler takes the right button itself, so no menu opens.
            if (c.on.press) return 0;  // the right button is the control's own
            return fallback();
        case WM_SETFOCUS:
        case WM_KILLFOCUS: {
            const LRESULT result = fallback();
            refit(piece);
            return result;
        }
        case WM_SIZE: {
            const LRESULT result = fallback();
            refit(piece);
            return result;
        }
        case WM_PAINT: {
            LRESULT result = 0;
            // An elided field's whole client is painted here; otherwise the edit paints itself.
            if (piece.elided) {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(hwnd, &paint);
                RECT client{};
                GetClientRect(hwnd, &client);
                const COLORREF back = c.mark != Mark::None ? tintColour(c.mark, c.enabled)
                                                           : GetSysColor(c.enabled ? COLOR_WINDOW : COLOR_BTNFACE);
                paintElidedField(dc, client, windowText(hwnd), reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)),
                                 c.align, back, c.enabled);
                EndPaint(hwnd, &paint);
            } else {
                result = fallback();
            }
            // Drawn after either path, two pixels high at any scale.
            if (c.highlighted) {
                // The camera on show: a bar along the field's foot.
                RECT client{};
                GetClientRect(hwnd, &client);
                RECT bar{client.left, client.bottom - 2, client.right, client.bottom};
                HDC dc = GetDC(hwnd);
                HBRUSH accent = CreateSolidBrush(viewAccent());
                FillRect(dc, &bar, accent);
                DeleteObject(accent);
                ReleaseDC(hwnd, dc);
            }
            return result;
        }
        default: return fallback();
        }
    case ControlKind::View:
        switch (message) {
        case WM_SETCURSOR:
            // The camera moves with the mouse.
            if (c.on.press && LOWORD(lParam) == HTCLIENT) {
                SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
                return TRUE;
            }
            return fallback();
        case WM_CONTEXTMENU:
            if (c.on.press) return 0;
            return fallback();
        default: return fallback();
        }
    default: break;
    }
    // A group draws its frame and title only: the face inside it is the
    // window's, drawn here, as the window draws around its children.
    if (c.kind == ControlKind::Group && message == WM_ERASEBKGND) {
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    // The system's controls the window listens in on (groups, the page
    // control, the badge drawn through WM_DRAWITEM) draw themselves.
    if (subclassed) return fallback();
    // The pieces drawn by hand.
    switch (message) {
    case WM_ERASEBKGND:
        // Their WM_PAINT draws their whole client, so erasing is skipped.
        if (c.kind == ControlKind::Caption || c.kind == ControlKind::Colour || c.kind == ControlKind::UpDown) return TRUE;
        return fallback();
    case WM_NCHITTEST:
        // HTTRANSPARENT passes the mouse to the window beneath, the preview.
        if (isViewCaption(c)) return HTTRANSPARENT;  // the mouse goes through to the preview
        return fallback();
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client{};
        GetClientRect(hwnd, &client);
        switch (c.kind) {
        case ControlKind::Caption:
            if (isViewCaption(c)) {
                paintOverlayCaption(dc, client, wide(c.caption), font_, scale());
            } else {
                // The face syncControl fitted, or the window's own before the first sync.
                paintPanel(dc, client, {wide(c.caption), c.bevel, c.align, c.enabled, piece.font != nullptr ? piece.font : font_});
            }
            break;
        case ControlKind::Colour: paintSwatch(dc, client, resolveColour(c.colour), c.mark, c.enabled, scale()); break;
        case ControlKind::UpDown: paintArrows(dc, client, c.horizontal, piece.arrowHeld, c.mark, c.enabled); break;
        case ControlKind::Choice:
            if (c.style == ChoiceStyle::Radio) {
                FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
                DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
            }
            break;
        default: FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE)); break;
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_SIZE:
        // A radio frame lays out its buttons again at its new size.
        if (c.kind == ControlKind::Choice && c.style == ChoiceStyle::Radio) syncRadio(piece);
        InvalidateRect(hwnd, nullptr, TRUE);
        return fallback();
    case WM_CONTEXTMENU:
        if (c.on.press) return 0;
        return fallback();
    default: break;
    }
    // A press picks the arrow under the mouse, captures the mouse and starts the 400 ms timer.
    // Held, it steps about every 80 ms: held one second gives steps near 400, 480 up to 960 ms,
    // eight in all. A quick click instead steps once on release, if still over the same arrow.
    if (c.kind == ControlKind::UpDown) {
        switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (!c.enabled) return 0;
            RECT client{};
            GetClientRect(hwnd, &client);
            piece.arrowHeld = arrowAt(client, c.horizontal, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            piece.repeated = false;
            SetCapture(hwnd);
            SetTimer(hwnd, kRepeatTimer, 400, nullptr);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_TIMER:
            if (wParam == kRepeatTimer && piece.arrowHeld >= 0) {
                // Held: the arrow repeats.
                piece.repeated = true;
                SetTimer(hwnd, kRepeatTimer, 80, nullptr);
                const bool up = piece.arrowHeld == 1;
                forward(&c, [&] { form_.userArrow(c, up); });
            }
            return 0;
        case WM_LBUTTONUP: {
            KillTimer(hwnd, kRepeatTimer);
            const int held = piece.arrowHeld;
            piece.arrowHeld = -1;
            if (GetCapture() == hwnd) ReleaseCapture();
            InvalidateRect(hwnd, nullptr, FALSE);
            RECT client{};
            GetClientRect(hwnd, &client);
            const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (held >= 0 && !piece.repeated && PtInRect(&client, at) && arrowAt(client, c.horizontal, at) == held) {
                forward(&c, [&] { form_.userArrow(c, held == 1); });
            }
            return 0;
        }
        // When capture is taken away, as by a dialog, the held arrow stops.
        case WM_CAPTURECHANGED:
            KillTimer(hwnd, kRepeatTimer);
            piece.arrowHeld = -1;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        default: break;
        }
    }
    if (c.kind == ControlKind::Caption || c.kind == ControlKind::Colour) {
        // Every press, release, double click and move of the three buttons is relayed and taken.
        if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK) {
            relayMouse(piece, message, wParam, lParam);
            return 0;
        }
    }
    return fallback();
}

}  // namespace varnisk::win32
