#include "win32/WinPlacement.h"

#include <windows.h>

#include <algorithm>

#include "core/WindowPlace.h"
#include "win32/WinFormWindow.h"

namespace varnisk::win32 {

namespace {

// The work area of the monitor that holds a window's top left corner with
// room for the start of its title bar; false when none does (a monitor
// taken away since).
bool monitorHolding(POINT corner, RECT& area) {
    constexpr int kTitleRoom = 40;
    HMONITOR monitor = MonitorFromPoint(corner, MONITOR_DEFAULTTONULL);
    if (monitor == nullptr) return false;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return false;
    const POINT inner{corner.x + kTitleRoom, corner.y + kTitleRoom};
    if (!PtInRect(&info.rcWork, corner) || !PtInRect(&info.rcWork, inner)) return false;
    area = info.rcWork;
    return true;
}

RECT workArea(HWND hwnd) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcWork;
}

}  // namespace

void placeMainWindow(WinFormWindow& main, Registry& registry) {
    Form& form = main.form();
    const std::optional<std::string> text = registry.readWindowPlace();
    const std::optional<WindowPlace> place = text ? parseWindowPlace(*text) : std::nullopt;
    RECT area{};
    const POINT corner{place ? place->x : 0, place ? place->y : 0};
    const bool held = place && monitorHolding(corner, area);
    if (!held) area = workArea(main.hwnd());
    const double density = WinFormWindow::scale() / (WinFormWindow::zoomPercent() / 100.0);
    const Extent room{static_cast<int>((area.right - area.left) / density), static_cast<int>((area.bottom - area.top) / density)};
    if (!place) {
        main.changeZoom(defaultZoom(96.0 * density, {form.width(), form.height()}, room));
        main.resizeForm(form.width(), form.height());
        main.centreOnScreen();
        return;
    }
    main.changeZoom(place->zoom);
    const double scale = WinFormWindow::scale();
    const int width = std::min(place->width, static_cast<int>((area.right - area.left) / scale));
    const int height = std::min(place->height, static_cast<int>((area.bottom - area.top) / scale));
    // Through the editor, as the user's own resize: the form lays itself out.
    main.resizeForm(width, height);
    if (held) {
        main.placeAt(corner);
    } else {
        main.centreOnScreen();
    }
}

RegistryWrite keepMainWindowPlace(const WinFormWindow& main, Registry& registry) {
    const Form& form = main.form();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(main.hwnd(), &placement);
    // Where it stands when shown normally, even if it ends minimised.
    RECT frame = placement.rcNormalPosition;
    if (placement.showCmd == SW_SHOWNORMAL || placement.showCmd == SW_HIDE) GetWindowRect(main.hwnd(), &frame);
    return registry.writeWindowPlace(
        windowPlaceText({WinFormWindow::zoomPercent(), frame.left, frame.top, form.width(), form.height()}));
}

}  // namespace varnisk::win32
