/*
 * Converts what the Windows window's Ui passes to the system dialogs, and what they hand back:
 * program texts and paths to and from UTF-16, the "description|patterns" filter list, the default
 * extension, custom colours and the task dialog's button ids. filterPairs splits the filter list,
 * and dialogFilter, dialogFilterCount and startFilterIndex all build on it, so the count and the
 * start index always match the list the dialog gets.
 */
#include "win32/WinUiText.h"

#include "base/CodePage.h"
#include "files/SystemText.h"
#include "ui/CustomColour.h"

namespace varnisk::win32 {

namespace {

constexpr int kCancelButton = 2;  // IDCANCEL

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The (description, patterns) pairs the dialogs are given.
std::vector<std::pair<std::string_view, std::string_view>> filterPairs(std::string_view filter) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // A trailing bar gives a last, empty part: "a|b|" splits into "a", "b" and "". An empty filter
    // gives no parts at all.
    while (start <= filter.size() && !filter.empty()) {
        const std::size_t bar = filter.find('|', start);
        if (bar == std::string_view::npos) {
            parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    // Parts pair up two by two, so an odd description left at the end is dropped:
    // "Caf|*.x|dangling" gives one pair.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string_view patterns = trimmed(parts[i + 1]);
        // Patterns made only of semicolons and spaces count as empty, and their pair is skipped.
        if (patterns.find_first_not_of("; ") == std::string_view::npos) continue;
        pairs.emplace_back(trimmed(parts[i]), patterns);
    }
    return pairs;
}

}  // namespace

std::wstring textToWide(std::string_view cp1252) { return widen(cp1252ToUtf8(cp1252)); }

std::string wideToText(const std::wstring& wide) { return utf8ToCp1252(narrow(wide)); }

std::wstring pathToWide(const std::string& path) {
    std::wstring wide = widen(path);
    for (wchar_t& ch : wide) {
        if (ch == L'/') ch = L'\\';
    }
    return wide;
}

std::string wideToPath(const std::wstring& wide) { return narrow(wide); }

std::wstring dialogFilter(std::string_view windowsFilter) {
    std::wstring out;
    for (const auto& [description, patterns] : filterPairs(windowsFilter)) {
        out += textToWide(description);
        out += L'\0';
        out += textToWide(patterns);
        out += L'\0';
    }
    // The extra NUL ends the list. An empty list stays empty, so the dialog gets no filter.
    if (!out.empty()) out += L'\0';
    return out;
}

int dialogFilterCount(std::string_view windowsFilter) { return static_cast<int>(filterPairs(windowsFilter).size()); }

int startFilterIndex(std::string_view windowsFilter, int requested) {
    const int count = dialogFilterCount(windowsFilter);
    // With two filters, a request for 3 or for 0 starts at filter 1.
    return requested >= 1 && requested <= count ? requested : 1;
}

std::wstring defaultExtension(std::string_view cp1252) {
    std::string_view ext = trimmed(cp1252);
    while (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    return textToWide(ext);
}

void applyCustomColours(std::array<std::uint32_t, 16>& slots, const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        if (const std::optional<CustomColour> custom = parseCustomColour(entry)) {
            // Only the low 24 bits, the BBGGRR value, are stored in the slot.
            slots[static_cast<std::size_t>(custom->slot)] = custom->colour & 0xFFFFFFu;
        }
    }
}

int answerButtonId(const Question& question, int answer) {
    return answer == question.escapeAnswer ? kCancelButton : kFirstAnswerButton + answer;
}

int answerOfButton(const Question& question, bool shown, int button) {
    const int count = static_cast<int>(question.answers.size());
    const int fallback = question.escapeAnswer >= 0 ? question.escapeAnswer : question.defaultAnswer;
    if (!shown) return fallback;
    // With three answers, ids 1000 to 1002 give answers 0 to 2. Any other id falls through to the
    // checks below.
    if (button >= kFirstAnswerButton && button < kFirstAnswerButton + count) return button - kFirstAnswerButton;
    if (button == kCancelButton && question.escapeAnswer >= 0) return question.escapeAnswer;
    return fallback;
}

}  // namespace varnisk::win32
