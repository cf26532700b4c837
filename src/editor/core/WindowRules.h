#pragma once

#include <optional>

#include "core/Editor.h"
#include "ui/Ui.h"

namespace varnisk {

class Control;
class Form;

// The rules every window front end follows the same way, whatever toolkit
// draws it: the keys of every window, the question on closing with edits not
// kept, and what Escape and Return do in the small windows.

// A key as the window system reports it, reduced to what the rules look at:
// the character on the key's face (an upper-case letter, a digit, or one of
// '+', '=', '-', '_'; the keypad's plus and minus count as '+' and '-') and
// the modifiers held.
struct KeyChord {
    char32_t key = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// The keys of every window, wherever the focus is: Ctrl+Z undoes, Ctrl+Y and
// Ctrl+Shift+Z redo, Ctrl+L shows the list of changes, Ctrl++ and Ctrl+-
// (with or without Shift) zoom in and out, Ctrl+0 goes back to 100 percent,
// Ctrl+Shift+S saves the preview as a picture.
enum class WindowKey { Undo, Redo, Changes, ZoomIn, ZoomOut, ActualSize, SavePreview };
std::optional<WindowKey> windowKeyOf(const KeyChord& chord);

// The question asked as the main window closes with edits neither exported
// nor saved, and what its answers mean.
Question closeQuestion();
Editor::CloseAnswer closeAnswerOf(int answer);

// The button Return presses in a small window (credits, the save selection):
// the one visible and enabled button when it has exactly one, else none.
// Escape closes such a window as its title bar's close button does.
Control* returnButton(Form& form);

}  // namespace varnisk
