// A small program that opens one of the Windows window's dialogs through
// WinUi and prints what it answered, for checking the dialogs by hand or
// under Wine with a display (tests/windows/ui_dialogs.sh drives it with
// xdotool). It carries the window's resources, manifest included.
//
//   varnisk_ui_dialogs message|error|ask2|ask3|open|save|colour [initial dir]
#include <cstdio>
#include <string>

#include "files/SystemText.h"
#include "win32/WinUi.h"

int wmain(int argc, wchar_t** argv) {
    using namespace varnisk;
    // With no dialog named, the usage goes to stderr and the exit code is 2, the same code an
    // unknown dialog name gets below.
    if (argc < 2) {
        std::fprintf(stderr, "usage: varnisk_ui_dialogs message|error|ask2|ask3|open|save|colour [dir]\n");
        return 2;
    }
    // The arguments come in as UTF-16 and are narrowed before they are compared with the names and
    // used as the initial folder.
    const std::string what = narrow(argv[1]);
    const std::string dir = argc > 2 ? narrow(argv[2]) : std::string();
    win32::WinUi ui;
    if (what == "message") {
        // The escaped non-ASCII bytes check that texts in the program's code page show correctly
        // in the system dialog.
        ui.message("Caf\xE9 \x80 message");
        std::printf("message closed\n");
    } else if (what == "error") {
        ui.error("Something went wrong");
        std::printf("error closed\n");
    } else if (what == "ask2" || what == "ask3") {
        Question q;
        q.title = what == "ask3" ? "Three answers" : "";
        q.text = "Save the changes?";
        q.answers = {"Save", "Discard"};
        q.defaultAnswer = 1;
        if (what == "ask3") {
            q.answers.push_back("Cancel");
            // Only the three-answer question has an escape answer, so Escape or the close box
            // gives 2 there.
            q.escapeAnswer = 2;
        }
        // Prints the answer's index (0 Save, 1 Discard, 2 Cancel), which a driving script can
        // check.
        std::printf("answer %d\n", ui.ask(q));
    } else if (what == "open" || what == "save") {
        FileDialogRequest request;
        request.title = what == "open" ? "Load CamSet" : "Save CamSet";
        request.filter = "Car data File (*.car)|*.car|CamSet File (*.cam)|*.cam";
        // The filter index counts from 1, so 2 starts the dialog on the second pair, the CamSet
        // one.
        request.filterIndex = 2;
        request.defaultExt = "car";
        request.initialDir = dir;
        if (what == "save") request.initialName = "proposed";
        const auto answer = what == "open" ? ui.openFile(request) : ui.saveFile(request);
        if (answer) {
            std::printf("path %s filter %d\n", answer->path.c_str(), answer->filterIndex);
        } else {
            std::printf("cancelled\n");
        }
    } else if (what == "colour") {
        ColourDialogRequest request;
        request.colour = 0x0000FFu;
        // Each entry names a custom colour slot by letter and gives its value as six hex digits.
        request.customColours = {"colorA=00FF00", "colorB=123456"};
        const auto colour = ui.chooseColour(request);
        if (colour) {
            std::printf("colour %06X\n", static_cast<unsigned>(*colour));
        } else {
            std::printf("cancelled\n");
        }
    } else {
        std::fprintf(stderr, "unknown dialog %s\n", what.c_str());
        return 2;
    }
    // Flushing makes sure a script reading the pipe gets the answer before the process ends.
    std::fflush(stdout);
    return 0;
}
