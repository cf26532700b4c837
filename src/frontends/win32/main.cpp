#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Editor.h"
#include "core/MainFrame.h"
#include "files/SystemText.h"
#include "preview/DataFolder.h"
#include "registry/Registry.h"
#include "win32/WglView.h"
#include "win32/WinFormWindow.h"
#include "win32/WinPlacement.h"
#include "win32/WinUi.h"

namespace {

constexpr const char* kUsage =
    "usage: Varnisk\n"
    "       Varnisk --help | --version\n"
    "Opens the editor window for Grand Prix 4's camera, cockpit and team settings.\n"
    "varnisk-cli runs the same operations without a window (varnisk-cli --help).\n";

// Writes to the standard output the program was given, or else to the
// console of the program that started it (a window program has none of its
// own). False when the text could not be written.
bool writeOut(const std::string& text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE) return false;
    }
    DWORD written = 0;
    return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

// VARNISK_START_TIMES=FILE: the milliseconds since the program began at each
// step of its start, one "step ms" line each, for timing the start (the
// first frame's own moment is the benchmark's: bench/windows-bench.sh).
class StartTimes {
public:
    StartTimes() {
        if (const wchar_t* path = _wgetenv(L"VARNISK_START_TIMES"); path != nullptr && *path != L'\0') {
            file_ = _wfopen(path, L"w");
        }
        QueryPerformanceFrequency(&frequency_);
        QueryPerformanceCounter(&start_);
    }
    ~StartTimes() {
        if (file_ != nullptr) std::fclose(file_);
    }
    void mark(const char* step) {
        if (file_ == nullptr) return;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        std::fprintf(file_, "%s %.1f\n", step, 1000.0 * static_cast<double>(now.QuadPart - start_.QuadPart) /
                                                    static_cast<double>(frequency_.QuadPart));
        std::fflush(file_);
    }

private:
    std::FILE* file_ = nullptr;
    LARGE_INTEGER frequency_{}, start_{};
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Answered before any window opens; a failed write is no success.
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv != nullptr && i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--help" || arg == L"-h") return writeOut(kUsage) ? 0 : 1;
        if (arg == L"--version") return writeOut(std::string("varnisk ") + VARNISK_VERSION + "\n") ? 0 : 1;
    }
    if (argv != nullptr) LocalFree(argv);

    StartTimes times;
    varnisk::win32::WinUi ui;
    std::unique_ptr<varnisk::Registry> registry = varnisk::makeSystemRegistry();
    // A generated demo installation, used while no game is registered.
    if (const wchar_t* demo = _wgetenv(L"VARNISK_DEMO_GAME"); demo != nullptr && *demo != L'\0') {
        registry = varnisk::withDemoFallback(std::move(registry), varnisk::narrow(demo));
    }
    varnisk::Editor editor(ui, *registry, {varnisk::executableFolder()});
    times.mark("editor");

    using varnisk::win32::WinFormWindow;
    WinFormWindow mainWindow(editor, editor.main, WinFormWindow::OnClose::EndProgram);
    WinFormWindow creditsWindow(editor, editor.credits, WinFormWindow::OnClose::HideForm);
    WinFormWindow saveWindow(editor, editor.save, WinFormWindow::OnClose::HideForm);
    WinFormWindow changesWindow(editor, editor.changesForm, WinFormWindow::OnClose::HideForm);
    WinFormWindow* windows[] = {&mainWindow, &creditsWindow, &saveWindow, &changesWindow};
    times.mark("windows");
    // Dialogs belong to the window in front.
    ui.setOwner([windows] {
        HWND active = GetActiveWindow();
        for (WinFormWindow* w : windows) {
            if (w->made() && w->hwnd() == active) return active;  // asks no window into being
        }
        return IsWindowVisible(windows[0]->hwnd()) ? windows[0]->hwnd() : nullptr;
    });
    ui.setRepaintPreview([&mainWindow] {
        if (varnisk::win32::WglView* view = mainWindow.view()) view->requestFrame();
    });
    WinFormWindow::onScaleChanged = [&ui](double scale) { ui.setCursorScale(scale); };
    ui.setCursorScale(WinFormWindow::scale());

    // The first import runs before the main window shows; an error there ends
    // the program.
    if (!editor.startUp()) return 1;
    times.mark("import");

    // The zoom, size and place of the last run; kept again as the program ends.
    varnisk::win32::placeMainWindow(mainWindow, *registry);
    editor.dispatch([&editor] { editor.main.show(); });
    if (editor.terminated()) return editor.exitCode();
    times.mark("shown");

    MSG message;
    int code = 0;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            code = static_cast<int>(message.wParam);
            break;
        }
        if (got == -1) {
            code = 1;
            break;
        }
        if (WinFormWindow::preTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    if (varnisk::RegistryWrite kept = varnisk::win32::keepMainWindowPlace(mainWindow, *registry); !kept) {
        // A window program has no console to say it on: the next start takes
        // the first run's place.
    }
    return editor.terminated() ? editor.exitCode() : code;
}
