#pragma once

#include <functional>
#include <string>

namespace varnisk {

class Editor;

// The caption under which both windows offer to save the preview's frame.
inline constexpr const char* kSavePreviewCaption = "Save Preview as Image...";

// Saves the preview's frame as a PNG picture: asks where (a save dialog in
// the value-set folder last used, named after the camera shown), then has the
// window write the frame as it shows it there through `write`, which throws
// FileError when the file cannot be written. A cancelled dialog changes
// nothing; a failed write is said in a message naming the file. Runs as an
// operation (inside Editor::dispatch). Nothing of the sheet or its history
// changes.
void savePreviewImage(Editor& editor, const std::function<void(const std::string& path)>& write);

}  // namespace varnisk
