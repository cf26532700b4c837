#pragma once

#include <windows.h>

#include <functional>

#include "ui/Ui.h"

namespace varnisk::win32 {

// The Ui of the Windows window: the system's message boxes (a task dialog
// for a question with answers of its own), the common file and colour
// dialogs, the system beep and cursor, and the preview's repaint request
// handed to the window. Texts reach the system as UTF-16 (from the program's
// code page 1252; paths from the system's own encoding, UTF-8 inside the
// program).
class WinUi : public Ui {
public:
    void message(const std::string& text) override;
    void captionedMessage(const std::string& caption, const std::string& text) override;
    void error(const std::string& text) override;
    int ask(const Question& question) override;
    std::optional<FileDialogAnswer> openFile(const FileDialogRequest& request) override;
    std::optional<FileDialogAnswer> saveFile(const FileDialogRequest& request) override;
    std::optional<std::uint32_t> chooseColour(const ColourDialogRequest& request) override;
    void beep() override;
    Point cursorPos() override;
    void repaintPreview() override;

    // The window that dialogs and message boxes belong to, asked each time
    // one opens (the active form window); null: none.
    void setOwner(std::function<HWND()> owner) { owner_ = std::move(owner); }
    // What repaintPreview does: set by the window that holds the preview.
    void setRepaintPreview(std::function<void()> repaint) { repaint_ = std::move(repaint); }
    // The windows' scale (the user's zoom times the monitor's DPI over 96):
    // cursorPos() is in the form's units, so that a drag moves a value as far
    // per unit of the form at any scale.
    void setCursorScale(double factor) { cursorScale_ = factor > 0 ? factor : 1.0; }

private:
    HWND owner() const { return owner_ ? owner_() : nullptr; }
    std::function<HWND()> owner_;
    std::function<void()> repaint_;
    double cursorScale_ = 1.0;
};

}  // namespace varnisk::win32
