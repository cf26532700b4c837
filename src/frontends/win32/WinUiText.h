#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Ui.h"

namespace varnisk::win32 {

// What the Windows window's Ui hands the system and takes back, apart from
// the calls themselves.

// Texts of the program (code page 1252) as UTF-16, and back; a character the
// code page lacks comes back as '?'.
std::wstring textToWide(std::string_view cp1252);
std::string wideToText(const std::wstring& wide);

// Paths of the program (UTF-8) as UTF-16 for a dialog, with '/' turned into
// the system's '\'; and the dialog's answer back as UTF-8.
std::wstring pathToWide(const std::string& path);
std::string wideToPath(const std::wstring& wide);

// The filter list "Text|*.car;*.cam|Text 2|*.x" in the file dialogs' form:
// description and patterns each ended by a NUL, the list by a second NUL
// (the returned string holds them all; .c_str() is the list). A trailing
// description without patterns, or a pair whose patterns are empty, is
// dropped; an empty list is an empty string (no filter).
std::wstring dialogFilter(std::string_view windowsFilter);
// How many filters dialogFilter keeps.
int dialogFilterCount(std::string_view windowsFilter);
// The filter the dialog starts with (1-based): the request's, or the first
// when it names none of the list.
int startFilterIndex(std::string_view windowsFilter, int requested);

// The default extension as the dialog takes it: without a leading dot.
std::wstring defaultExtension(std::string_view cp1252);

// The colour dialog's 16 custom colours after the request's entries: each
// well-formed "colorX=BBGGRR" entry sets its slot, the others keep what they
// held (the colours the user made earlier in the session).
void applyCustomColours(std::array<std::uint32_t, 16>& slots, const std::vector<std::string>& entries);

// The task dialog's buttons carry these ids, one per answer in order.
inline constexpr int kFirstAnswerButton = 1000;
// The id of the button of an answer: the escape answer's button is the
// dialog's cancel button (IDCANCEL), which Escape and the close box press;
// the others count from kFirstAnswerButton.
int answerButtonId(const Question& question, int answer);
// The answer of a question for the button the task dialog returned: an
// answer's own button gives its index; Escape or the close box (IDCANCEL,
// possible only when the question has an escape answer) give the escape
// answer (its own button being the cancel button); a dialog that failed to
// show gives the escape answer, or the default one when there is none.
int answerOfButton(const Question& question, bool shown, int button);

}  // namespace varnisk::win32
