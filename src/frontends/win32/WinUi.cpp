#include "win32/WinUi.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/MainFrame.h"
#include "files/SystemText.h"
#include "form/Control.h"
#include "win32/WinUiText.h"

namespace varnisk::win32 {

namespace {

// The longest path the file dialogs answer with (the system's own limit for
// long paths), in UTF-16 units with the closing NUL.
constexpr DWORD kPathBuffer = 32768;

// A box without an owner still keeps the thread's other windows from input
// while it is open.
UINT boxModality(HWND owner) { return owner == nullptr ? MB_TASKMODAL : 0u; }

void showBox(HWND owner, const std::wstring& caption, const std::string& text, UINT icon) {
    MessageBoxW(owner, textToWide(text).c_str(), caption.c_str(), MB_OK | icon | boxModality(owner));
}

std::wstring appTitle() { return textToWide(kAppTitle); }

// TaskDialogIndirect lives only in version 6 of the common controls, which
// the program's manifest asks for. It is looked up when needed, so that a
// program without that manifest (a test) still starts; there the question
// is asked with a message box whose Yes/No/Cancel stand for the answers.
using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

TaskDialogIndirectFn taskDialogIndirect() {
    HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    if (controls == nullptr) controls = LoadLibraryW(L"comctl32.dll");
    if (controls == nullptr) return nullptr;
    return reinterpret_cast<TaskDialogIndirectFn>(
        reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

int askWithMessageBox(HWND owner, const Question& question, const std::wstring& title) {
    static constexpr std::array<int, 3> kIds{IDYES, IDNO, IDCANCEL};
    static constexpr std::array<const char*, 3> kNames{"Yes", "No", "Cancel"};
    const std::size_t count = std::min<std::size_t>(question.answers.size(), 3);
    std::string text = question.text + "\r\n";
    for (std::size_t i = 0; i < count; ++i) text += std::string("\r\n") + kNames[i] + ": " + question.answers[i];
    UINT type = count <= 1 ? MB_OK : count == 2 ? MB_YESNO : MB_YESNOCANCEL;
    if (question.defaultAnswer == 1) type |= MB_DEFBUTTON2;
    if (question.defaultAnswer == 2) type |= MB_DEFBUTTON3;
    const int pressed = MessageBoxW(owner, textToWide(text).c_str(), title.c_str(),
                                    type | MB_ICONQUESTION | boxModality(owner));
    if (count <= 1) return 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (pressed == kIds[i]) return static_cast<int>(i);
    }
    return answerOfButton(question, false, 0);
}

std::optional<FileDialogAnswer> runFileDialog(HWND owner, const FileDialogRequest& request, bool save) {
    const std::wstring title = textToWide(request.title);
    const std::wstring filter = dialogFilter(request.filter);
    const std::wstring defaultExt = defaultExtension(request.defaultExt);
    std::wstring initialDir = pathToWide(request.initialDir);
    std::wstring initialName = pathToWide(request.initialName);
    if (initialName.size() >= kPathBuffer) initialName.clear();

    for (int attempt = 0;; ++attempt) {
        std::vector<wchar_t> file(kPathBuffer, L'\0');
        std::copy(initialName.begin(), initialName.end(), file.begin());
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
        ofn.nFilterIndex = static_cast<DWORD>(startFilterIndex(request.filter, request.filterIndex));
        ofn.lpstrFile = file.data();
        ofn.nMaxFile = kPathBuffer;
        ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
        ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
        ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
        // The process's current folder stays where it was whatever the user
        // browses to. An existing file chosen to save over is not asked
        // about: the program decides, as the Qt window does.
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                    (save ? 0u : static_cast<DWORD>(OFN_FILEMUSTEXIST));
        const BOOL chosen = save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
        if (chosen) {
            FileDialogAnswer answer;
            answer.path = wideToPath(std::wstring(file.data()));
            answer.filterIndex = ofn.nFilterIndex >= 1 ? static_cast<int>(ofn.nFilterIndex) : 1;
            if (answer.path.empty()) return std::nullopt;
            return answer;
        }
        // Cancelled; or the dialog could not open. A proposed name or folder
        // the system refuses (a name with characters a file name cannot
        // hold, a folder that went away) is dropped and the dialog shown
        // again without it.
        const DWORD failure = CommDlgExtendedError();
        if (failure == 0 || attempt >= 2) return std::nullopt;
        if (!initialName.empty()) initialName.clear();
        else initialDir.clear();
    }
}

}  // namespace

void WinUi::message(const std::string& text) { showBox(owner(), appTitle(), text, 0); }

void WinUi::captionedMessage(const std::string& caption, const std::string& text) {
    showBox(owner(), textToWide(caption), text, 0);
}

void WinUi::error(const std::string& text) { showBox(owner(), appTitle(), text, MB_ICONERROR); }

int WinUi::ask(const Question& question) {
    const HWND parent = owner();
    const std::wstring title = question.title.empty() ? appTitle() : textToWide(question.title);
    const std::wstring text = textToWide(question.text);
    std::vector<std::wstring> labels;
    for (const std::string& answer : question.answers) labels.push_back(textToWide(answer));
    std::vector<TASKDIALOG_BUTTON> buttons;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        buttons.push_back({answerButtonId(question, static_cast<int>(i)), labels[i].c_str()});
    }
    const TaskDialogIndirectFn show = taskDialogIndirect();
    if (show == nullptr) return askWithMessageBox(parent, question, title);

    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = parent;
    // Escape and the close box answer only a question that has an escape
    // answer (its button is the cancel button); without one the close box is
    // disabled and Escape does nothing.
    config.dwFlags = TDF_USE_HICON_MAIN | TDF_POSITION_RELATIVE_TO_WINDOW |
                     (question.escapeAnswer >= 0 ? TDF_ALLOW_DIALOG_CANCELLATION : 0);
    config.pszWindowTitle = title.c_str();
    config.hMainIcon = LoadIconW(nullptr, IDI_QUESTION);
    config.pszContent = text.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.empty() ? nullptr : buttons.data();
    const int count = static_cast<int>(buttons.size());
    config.nDefaultButton = question.defaultAnswer >= 0 && question.defaultAnswer < count
                                ? answerButtonId(question, question.defaultAnswer)
                                : 0;
    int pressed = 0;
    const HRESULT result = show(&config, &pressed, nullptr, nullptr);
    return answerOfButton(question, SUCCEEDED(result), pressed);
}

std::optional<FileDialogAnswer> WinUi::openFile(const FileDialogRequest& request) {
    return runFileDialog(owner(), request, false);
}

std::optional<FileDialogAnswer> WinUi::saveFile(const FileDialogRequest& request) {
    return runFileDialog(owner(), request, true);
}

std::optional<std::uint32_t> WinUi::chooseColour(const ColourDialogRequest& request) {
    // The custom colours the user made stay for the rest of the session,
    // the request's entries over them.
    static std::array<COLORREF, 16> custom = [] {
        std::array<COLORREF, 16> white{};
        white.fill(RGB(255, 255, 255));
        return white;
    }();
    std::array<std::uint32_t, 16> slots{};
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = custom[i];
    applyCustomColours(slots, request.customColours);
    for (std::size_t i = 0; i < slots.size(); ++i) custom[i] = slots[i];

    CHOOSECOLORW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner();
    dialog.rgbResult = resolveColour(request.colour) & 0xFFFFFFu;
    dialog.lpCustColors = custom.data();
    dialog.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!ChooseColorW(&dialog)) return std::nullopt;
    return static_cast<std::uint32_t>(dialog.rgbResult) & 0xFFFFFFu;
}

void WinUi::beep() { MessageBeep(MB_OK); }

Point WinUi::cursorPos() {
    POINT p{};
    if (!GetCursorPos(&p)) return {};
    return {static_cast<int>(std::floor(p.x / cursorScale_)), static_cast<int>(std::floor(p.y / cursorScale_))};
}

void WinUi::repaintPreview() {
    if (repaint_) repaint_();
}

}  // namespace varnisk::win32
