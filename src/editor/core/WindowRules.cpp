/*
 * Keeps the key, close and Return rules that every front end applies the same way, as plain
 * functions with no window state.
 */
#include "core/WindowRules.h"

#include "core/MainFrame.h"
#include "form/Form.h"

namespace varnisk {

// Ctrl must be held and Alt must not. Shift changes some results: Ctrl+Shift+Z redoes,
// Ctrl+Shift+Y and Ctrl+Shift+L give nothing, and S needs Shift.
std::optional<WindowKey> windowKeyOf(const KeyChord& k) {
    if (!k.ctrl || k.alt) return std::nullopt;
    switch (k.key) {
    case 'Z': return k.shift ? WindowKey::Redo : WindowKey::Undo;
    case 'Y': return k.shift ? std::nullopt : std::optional(WindowKey::Redo);
    case 'L': return k.shift ? std::nullopt : std::optional(WindowKey::Changes);
    case 'S': return k.shift ? std::optional(WindowKey::SavePreview) : std::nullopt;
    // Shift may be needed for the plus sign.
    case '+':
    case '=': return WindowKey::ZoomIn;
    case '-':
    case '_': return WindowKey::ZoomOut;
    case '0': return k.shift ? std::nullopt : std::optional(WindowKey::ActualSize);
    default: return std::nullopt;
    }
}

Question closeQuestion() {
    Question q;
    q.title = kAppTitle;
    q.text =
        "The sheet holds edits that were neither exported to the game nor saved since the last import, export "
        "or save.\n\nExport them to the game before closing?";
    q.answers = {"Export", "Discard", "Cancel"};
    q.defaultAnswer = 0;
    q.escapeAnswer = 2;
    return q;
}

// Indices follow the order of closeQuestion's answers; any other value, -1 included, means Cancel.
Editor::CloseAnswer closeAnswerOf(int answer) {
    switch (answer) {
    case 0: return Editor::CloseAnswer::Export;
    case 1: return Editor::CloseAnswer::Discard;
    default: return Editor::CloseAnswer::Cancel;
    }
}

// Counts only buttons that are visible and enabled; none, or two or more, give nullptr.
Control* returnButton(Form& form) {
    Control* only = nullptr;
    int buttons = 0;
    for (const auto& control : form.controls()) {
        if (control->kind != ControlKind::Button || !control->visible || !control->enabled) continue;
        ++buttons;
        only = control.get();
    }
    return buttons == 1 ? only : nullptr;
}

}  // namespace varnisk
