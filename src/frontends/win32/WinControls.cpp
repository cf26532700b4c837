/*
 * Paints the win32 frontend's owner-drawn pieces with GDI (panels, colour swatches, arrow pairs,
 * badges, overlay captions and elided fields) and hit-tests the arrow pair. A Mark maps to a pale
 * tint for backgrounds and an accent for markers, and mixColour blends colours for disabled,
 * pressed and darkened states. Each paint function selects its font, brush or pen back out
 * afterwards and deletes the brushes and pens it creates. The text colour and background mode it
 * sets are left in the DC. Sizes scale with the caller's scale factor where one is passed.
 */
#include "win32/WinControls.h"

#include <algorithm>
#include <cmath>

namespace varnisk::win32 {

// The background tint for a Mark; None, or any value not listed, falls through to the system's
// window colour.
COLORREF markTint(Mark mark) {
    switch (mark) {
    case Mark::Modified: return RGB(255, 236, 179);
    case Mark::DoesNotFit: return RGB(255, 205, 205);
    case Mark::None: break;
    }
    return GetSysColor(COLOR_WINDOW);
}

// None gives the system's window text colour, so an unmarked accent looks like ordinary text.
COLORREF markAccent(Mark mark) {
    switch (mark) {
    case Mark::Modified: return RGB(214, 142, 0);
    case Mark::DoesNotFit: return RGB(200, 30, 30);
    case Mark::None: break;
    }
    return GetSysColor(COLOR_WINDOWTEXT);
}

COLORREF viewAccent() { return RGB(0x3A, 0x6E, 0xA5); }

// part runs from 0 (all from) to 255 (all to), per channel in integer steps: a channel of 200
// mixed towards 0 at part 85 gives 200 + (0 - 200) * 85 / 255 = 200 - 66 = 134.
COLORREF mixColour(COLORREF from, COLORREF to, int part) {
    auto mix = [&](int a, int b) { return static_cast<BYTE>(a + (b - a) * part / 255); };
    return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)), mix(GetBValue(from), GetBValue(to)));
}

// The font is selected only for the measurement and the previous one put back; the width is in
// logical units, and 0 when the measurement fails, because size starts zeroed.
int textWidth(HDC dc, HFONT font, const std::wstring& text) {
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    return size.cx;
}

namespace {

// The room a panel draws its text in: inside its bevel, less half an "x" on
// the side of a left or right alignment when it has a bevel.
RECT panelTextRoom(HDC dc, const RECT& client, const PanelLook& look) {
    RECT room = client;
    if (look.bevel != Bevel::None) {
        InflateRect(&room, -1, -1);
        // Half the width of an "x" in the panel's font, e.g. 3 for an "x" that is 7 wide (7 / 2 =
        // 3).
        const int indent = textWidth(dc, look.font, L"x") / 2;
        if (look.align == Align::Left) room.left += indent;
        if (look.align == Align::Right) room.right -= indent;
    }
    return room;
}

// Left, or any value not listed, gives DT_LEFT.
UINT alignFlags(Align align) {
    switch (align) {
    case Align::Center: return DT_CENTER;
    case Align::Right: return DT_RIGHT;
    case Align::Left: break;
    }
    return DT_LEFT;
}

}  // namespace

// A caption containing a line break counts as never elided. A single line is elided when it is
// wider than the text room, because DT_END_ELLIPSIS will cut it there.
bool panelElides(HDC dc, const RECT& client, const PanelLook& look) {
    if (look.caption.find(L'\n') != std::wstring::npos) return false;
    const RECT room = panelTextRoom(dc, client, look);
    return textWidth(dc, look.font, look.caption) > room.right - room.left;
}

// Fills the face, draws the bevel, then draws the caption in the room panelTextRoom gives; returns
// whether a single-line caption was cut with an ellipsis.
bool paintPanel(HDC dc, const RECT& client, const PanelLook& look) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = client;
    // DrawEdge without BF_ADJUST leaves edge unchanged; the 1-pixel inset for the bevel comes from
    // panelTextRoom.
    if (look.bevel == Bevel::Raised) DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    if (look.bevel == Bevel::Lowered) DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    RECT room = panelTextRoom(dc, client, look);
    HGDIOBJ old = SelectObject(dc, look.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(look.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const bool oneLine = look.caption.find(L'\n') == std::wstring::npos;
    const bool elided = panelElides(dc, client, look);
    UINT flags = alignFlags(look.align) | DT_NOPREFIX;
    // DT_VCENTER works only together with DT_SINGLELINE, so several lines are measured and moved
    // down by hand instead.
    if (oneLine) {
        flags |= DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    } else {
        // Several lines stand in the middle of the panel's height, as a label
        // centres its text.
        RECT measure = room;
        // DT_CALCRECT measures without drawing; without DT_WORDBREAK, lines break only at "\n".
        DrawTextW(dc, look.caption.c_str(), -1, &measure, flags | DT_CALCRECT);
        const int height = measure.bottom - measure.top;
        const int free = (room.bottom - room.top) - height;
        // A caption taller than the room stays at the top; 40 free pixels move it down 20.
        if (free > 0) room.top += free / 2;
    }
    DrawTextW(dc, look.caption.c_str(), -1, &room, flags);
    SelectObject(dc, old);
    return elided;
}

void paintSwatch(HDC dc, const RECT& client, COLORREF colour, Mark mark, bool enabled, double scale) {
    RECT inner = client;
    // BF_ADJUST shrinks inner to the inside of the sunken edge, so the fill and the marker stay
    // within it.
    DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    HBRUSH fill = CreateSolidBrush(colour);
    FillRect(dc, &inner, fill);
    DeleteObject(fill);
    if (mark == Mark::None) return;
    // A right triangle in the top right corner, edged in white along its long
    // side so that it shows on a swatch of its own hue.
    const int height = inner.bottom - inner.top;
    // The marker's side is two thirds of the inner height, kept between 5 and 9 pixels times
    // scale: with height 30 at scale 1.5, 20 is clamped to lround(13.5) = 14.
    const int s = std::clamp(height * 2 / 3, static_cast<int>(std::lround(5 * scale)), static_cast<int>(std::lround(9 * scale)));
    const POINT corner{inner.right, inner.top};
    // The points are s left of the corner on the top edge, the corner itself, and s below it.
    POINT triangle[3] = {{corner.x - s, corner.y}, corner, {corner.x, corner.y + s}};
    const COLORREF accent = enabled ? markAccent(mark) : GetSysColor(COLOR_GRAYTEXT);
    HBRUSH brush = CreateSolidBrush(accent);
    HPEN pen = CreatePen(PS_SOLID, 1, accent);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, triangle, 3);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    // The white line starts one pixel left of the triangle's top point and ends one below its
    // lower point, since LineTo leaves out its final pixel.
    MoveToEx(dc, corner.x - s - 1, corner.y, nullptr);
    LineTo(dc, corner.x, corner.y + s + 1);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// Returns 1 for the up or right half and 0 for the down or left half, matching paintArrows' halves
// and its pressed index; a point on the middle line counts as 1 horizontally but 0 vertically.
int arrowAt(const RECT& client, bool horizontal, POINT at) {
    if (horizontal) return at.x >= (client.left + client.right) / 2 ? 1 : 0;
    return at.y < (client.top + client.bottom) / 2 ? 1 : 0;
}

void paintArrows(HDC dc, const RECT& client, bool horizontal, int pressed, Mark mark, bool enabled) {
    RECT halves[2] = {client, client};  // [0] down, [1] up
    if (horizontal) {
        const int middle = (client.left + client.right) / 2;
        halves[0].right = middle;
        halves[1].left = middle;
    } else {
        const int middle = (client.top + client.bottom) / 2;
        halves[1].bottom = middle;
        halves[0].top = middle;
    }
    for (int i = 0; i < 2; ++i) {
        UINT state = horizontal ? (i == 1 ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT) : (i == 1 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        // A pressed value other than 0 or 1, such as -1, pushes neither half.
        if (pressed == i) state |= DFCS_PUSHED;
        if (!enabled) state |= DFCS_INACTIVE;
        DrawFrameControl(dc, &halves[i], DFC_SCROLL, state);
        if (mark != Mark::None) {
            // The tint shows in a band along the arrows' edges.
            RECT band = halves[i];
            InflateRect(&band, -2, -2);
            // When disabled, the tint is taken only a third of the way from the button face (85 of
            // 255), so it stays faint.
            HBRUSH tint = CreateSolidBrush(enabled ? markTint(mark) : mixColour(GetSysColor(COLOR_BTNFACE), markTint(mark), 85));
            FrameRect(dc, &band, tint);
            DeleteObject(tint);
        }
    }
}

// Draws a pill with white bold text: corner ellipses as tall as the client make both ends half
// circles.
void paintBadge(HDC dc, const RECT& client, const std::wstring& text, HFONT boldFont, bool pressed, bool focused) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    // Darker than the markers' accent, for white text.
    COLORREF fill = mixColour(markAccent(Mark::Modified), RGB(0, 0, 0), 27);
    // Pressed darkens the fill further and shifts the label one pixel right and down.
    if (pressed) fill = mixColour(fill, RGB(0, 0, 0), 42);
    const COLORREF edge = mixColour(fill, RGB(0, 0, 0), 66);
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, edge);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    const int height = client.bottom - client.top;
    RoundRect(dc, client.left, client.top, client.right, client.bottom, height, height);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    RECT label = client;
    if (pressed) OffsetRect(&label, 1, 1);
    HGDIOBJ oldFont = SelectObject(dc, boldFont);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, text.c_str(), -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    if (focused) {
        RECT focus = client;
        // The focus rectangle sits 3 pixels inside the pill's bounds.
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

void paintOverlayCaption(HDC dc, const RECT& client, const std::wstring& text, HFONT font, double scale) {
    if (text.empty()) return;
    const int pad = static_cast<int>(std::lround(4 * scale));
    const int width = client.right - client.left;
    // The band is as wide as the text plus a pad on each side, but never wider than the client;
    // e.g. at scale 1.25 the pad is lround(5) = 5.
    const int band = std::min(width, textWidth(dc, font, text) + 2 * pad);
    // The accent darkened, as it shows half-clear over the frame's sky.
    const COLORREF fill = mixColour(viewAccent(), RGB(0, 0, 0), 170);
    HBRUSH brush = CreateSolidBrush(fill);
    RECT bar{client.left, client.top, client.left + band, client.bottom};
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
    // The label keeps a full pad on the left but only half a pad on the right, and DT_END_ELLIPSIS
    // cuts text that does not fit.
    RECT label{client.left + pad, client.top, client.left + band - pad / 2, client.bottom};
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    DrawTextW(dc, text.c_str(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

// Fills client with back and draws one vertically centred line, inset 2 pixels on each side,
// ending in an ellipsis when it is too long.
void paintElidedField(HDC dc, const RECT& client, const std::wstring& text, HFONT font, Align align, COLORREF back,
                      bool enabled) {
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    RECT line = client;
    InflateRect(&line, -2, 0);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), -1, &line,
              alignFlags(align) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

}  // namespace varnisk::win32
