#pragma once

#include <windows.h>

#include <string>

#include "form/Control.h"

namespace varnisk::win32 {

// The pieces of the Windows window that the system has no control for, drawn
// by hand: captions with a bevel, colour swatches, the arrow pairs, the badge
// over the preview and its caption, and a field's text cut short. None of
// them decides anything: they draw what the window tells them.

// The marks of values that differ from the game's files: a pale tint behind
// a marked value (amber for a change, red for a value its place cannot
// hold), and the stronger accent of the same hue for small markers.
COLORREF markTint(Mark mark);
COLORREF markAccent(Mark mark);
// The camera on show: the bar under its fields and the caption over the
// preview.
COLORREF viewAccent();
// A colour a quarter of the way (or `part` of 255) from `from` to `to`.
COLORREF mixColour(COLORREF from, COLORREF to, int part);

// The width `text` takes drawn in `font`.
int textWidth(HDC dc, HFONT font, const std::wstring& text);

// A caption: its bevel (one pixel, raised or sunken), its text in one or
// more lines, aligned; a single line too wide for its room ends in an
// ellipsis. Returns whether the text was cut short.
struct PanelLook {
    std::wstring caption;
    Bevel bevel = Bevel::None;
    Align align = Align::Left;
    bool enabled = true;
    HFONT font = nullptr;
};
bool paintPanel(HDC dc, const RECT& client, const PanelLook& look);
// Whether the caption would be cut short in a panel of that size.
bool panelElides(HDC dc, const RECT& client, const PanelLook& look);

// A colour panel: a sunken swatch of one colour; a marked one carries a small
// triangle of the mark's accent in its top right corner.
void paintSwatch(HDC dc, const RECT& client, COLORREF colour, Mark mark, bool enabled, double scale);

// An up-down selector: two arrow buttons side by side (left = down, right =
// up) or one above the other (top = up). `pressed`: -1 none, 0 the down
// arrow, 1 the up arrow. The arrows stand on the mark's tint when marked.
void paintArrows(HDC dc, const RECT& client, bool horizontal, int pressed, Mark mark, bool enabled);
// Which arrow a point of the selector is on: 1 up, 0 down.
int arrowAt(const RECT& client, bool horizontal, POINT at);

// The button drawn as a badge over the preview: a rounded pill in the marks'
// accent with bold white text.
void paintBadge(HDC dc, const RECT& client, const std::wstring& text, HFONT boldFont, bool pressed, bool focused);

// The caption drawn over the preview's corner: light text on a dark band as
// wide as the text; the rest of its place is not drawn.
void paintOverlayCaption(HDC dc, const RECT& client, const std::wstring& text, HFONT font, double scale);

// A field's text too wide for it even in the narrowest face, while it is not
// being edited: the start of the text and an ellipsis, on the field's colour.
void paintElidedField(HDC dc, const RECT& client, const std::wstring& text, HFONT font, Align align, COLORREF back,
                      bool enabled);

}  // namespace varnisk::win32
