#include "core/PreviewImage.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/CodePage.h"
#include "core/Editor.h"
#include "core/ViewCaption.h"
#include "datasets/ValueSetFolder.h"
#include "files/SystemText.h"

namespace varnisk {

namespace {

// The camera and team on show as a file name: the characters no file name
// may hold become '_', the caption's middle dot a dash.
std::string pictureName(Editor& e) {
    std::string name;
    for (char ch : viewCaptionText(e)) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == 0xB7) {
            name += '-';
        } else if (byte < 0x20 || byte == 0x7F || std::string_view("\\/:*?\"<>|").find(ch) != std::string_view::npos) {
            name += '_';
        } else {
            name += ch;
        }
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (name.empty()) name = "Preview";
    return cp1252ToUtf8(name) + ".png";
}

}  // namespace

void savePreviewImage(Editor& e, const std::function<void(const std::string& path)>& write) {
    FileDialogRequest request;
    request.title = "Save Preview as Image";
    request.filter = "PNG image (*.png)|*.png";
    request.filterIndex = 1;
    request.defaultExt = "png";
    request.initialDir = valueSetFolder(e);
    request.initialName = pictureName(e);
    const std::optional<FileDialogAnswer> answer = e.ui.saveFile(request);
    if (!answer || answer->path.empty()) return;
    // A picture already there is replaced only when the user says so.
    std::error_code error;
    if (std::filesystem::exists(systemPath(answer->path), error)) {
        Question q;
        q.title = "Save Preview as Image";
        q.text = utf8ToCp1252(answer->path) + " already exists.\n\nReplace it?";
        q.answers = {"Replace", "Cancel"};
        q.defaultAnswer = 1;
        q.escapeAnswer = 1;
        q.unattendedAnswer = 1;
        q.unattendedNote = "The preview was not saved: " + utf8ToCp1252(answer->path) + " already exists.";
        if (e.ui.ask(q) != 0) return;
    }
    write(answer->path);
    e.setStatus("Preview saved as image");
}

}  // namespace varnisk
