/*
 * Tests the window-level rules: which key chords give window commands, the question asked on
 * closing and how its answer indices map to close answers, which control Return presses, and
 * saving the preview as a picture. The preview tests run savePreviewImage inside editor.dispatch
 * against a ScriptedUi. That UI answers each dialog it raises from its queue, in order. The writer
 * callback records each path and writes a small file into a temporary folder. Assertions then read
 * the dialogs, questions, errors, status caption and undo history that the UI and editor
 * collected.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "../gamedata/TestGame.h"
#include "base/Errors.h"
#include "core/Editor.h"
#include "core/PreviewImage.h"
#include "core/WindowRules.h"
#include "ui/ScriptedUi.h"

using namespace varnisk;

TEST(WindowRules, TheKeysOfEveryWindow) {
    // Each case gives the key, the ctrl and shift flags and a last flag, with the command
    // expected, or nullopt when no window command should fire.
    struct Case { KeyChord chord; std::optional<WindowKey> key; };
    const Case cases[] = {
        {{'Z', true, false, false}, WindowKey::Undo},
        {{'Z', true, true, false}, WindowKey::Redo},
        {{'Y', true, false, false}, WindowKey::Redo},
        {{'Y', true, true, false}, std::nullopt},
        {{'L', true, false, false}, WindowKey::Changes},
        {{'S', true, true, false}, WindowKey::SavePreview},
        {{'S', true, false, false}, std::nullopt},  // Ctrl+S is nobody's
        {{'+', true, true, false}, WindowKey::ZoomIn},
        {{'=', true, false, false}, WindowKey::ZoomIn},
        {{'-', true, false, false}, WindowKey::ZoomOut},
        {{'_', true, true, false}, WindowKey::ZoomOut},
        {{'0', true, false, false}, WindowKey::ActualSize},
        {{'Z', false, false, false}, std::nullopt},  // typing a Z
        {{'Z', true, false, true}, std::nullopt},    // AltGr on some keyboards is Ctrl+Alt
    };
    for (const Case& c : cases) {
        // The message prints the key and its ctrl and shift flags, so a failing case can be told
        // apart from the others.
        EXPECT_EQ(windowKeyOf(c.chord), c.key) << static_cast<char>(c.chord.key) << c.chord.ctrl << c.chord.shift;
    }
}

TEST(WindowRules, TheClosingQuestionOffersExportFirstAndEscapeCancels) {
    const Question q = closeQuestion();
    ASSERT_EQ(q.answers, (std::vector<std::string>{"Export", "Discard", "Cancel"}));
    // The default answer, taken on Enter, must map to Export; the escape answer must map to
    // Cancel.
    EXPECT_EQ(closeAnswerOf(q.defaultAnswer), Editor::CloseAnswer::Export);
    EXPECT_EQ(closeAnswerOf(1), Editor::CloseAnswer::Discard);
    EXPECT_EQ(closeAnswerOf(q.escapeAnswer), Editor::CloseAnswer::Cancel);
    EXPECT_EQ(closeAnswerOf(-1), Editor::CloseAnswer::Cancel);  // a box closed some other way
    EXPECT_NE(q.text.find("Export them to the game before closing?"), std::string::npos);
}

namespace {

struct PreviewImageFixture : ::testing::Test {
    ScriptedUi ui;
    MemoryRegistry registry;
    Editor editor{ui, registry, {"/start"}};
    testgame::TempFolder temp;
    std::filesystem::path folder = temp.path;
    // Paths passed to the writer, in call order; an empty list means no file was written.
    std::vector<std::string> written;

    void save() {
        // The writer both records the path and puts a file there, so a later save to the same path
        // meets an existing file.
        editor.dispatch([&] {
            savePreviewImage(editor, [&](const std::string& path) {
                written.push_back(path);
                std::ofstream(path) << "picture";
            });
        });
    }
};

}  // namespace

TEST_F(PreviewImageFixture, ReturnButtonIsTheOnlyButtonOfASmallWindow) {
    Control* ok = returnButton(editor.credits);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->kind, ControlKind::Button);
    // The main window has several buttons, so returnButton yields null there.
    EXPECT_EQ(returnButton(editor.main), nullptr);  // many buttons: Return presses none
}

TEST_F(PreviewImageFixture, AsksWhereNamedAfterTheCameraAndWritesThere) {
    const std::string path = (folder / "shot.png").string();
    ui.queue(ScriptedUi::SaveAnswer{path});
    save();
    ASSERT_EQ(ui.dialogs().size(), 1u);
    const FileDialogRequest& asked = ui.dialogs()[0].file;
    EXPECT_EQ(asked.defaultExt, "png");
    EXPECT_EQ(asked.filter, "PNG image (*.png)|*.png");
    // The suggested name must end in .png and hold no character that Windows forbids in file
    // names.
    EXPECT_EQ(asked.initialName.substr(asked.initialName.size() - 4), ".png");
    EXPECT_EQ(asked.initialName.find_first_of("\\/:*?\"<>|"), std::string::npos) << asked.initialName;
    EXPECT_EQ(written, std::vector<std::string>{path});
    EXPECT_EQ(editor.main.get("Status").caption, "Preview saved as image");
    EXPECT_TRUE(ui.errors().empty());
    EXPECT_TRUE(editor.history.undoNames().empty());  // nothing of the sheet changed
}

TEST_F(PreviewImageFixture, ACancelledDialogWritesNothing) {
    ui.queue(ScriptedUi::Cancel{});
    save();
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(editor.main.get("Status").caption, "");
}

TEST_F(PreviewImageFixture, APictureAlreadyThereIsReplacedOnlyWhenTheUserSaysSo) {
    const std::string path = (folder / "there.png").string();
    std::ofstream(path) << "old";
    ui.queue(ScriptedUi::SaveAnswer{path});
    // Queued answers are used in the order the dialogs appear: the save dialog first, then the
    // overwrite question, where index 1 declines.
    ui.queue(ScriptedUi::QuestionAnswer{1});  // Cancel
    save();
    EXPECT_TRUE(written.empty());
    ASSERT_EQ(ui.questions().size(), 1u);
    EXPECT_NE(ui.questions()[0].text.find("already exists"), std::string::npos);
    // The second round answers index 0, which lets the old file be replaced.
    ui.queue(ScriptedUi::SaveAnswer{path});
    ui.queue(ScriptedUi::QuestionAnswer{0});  // Replace
    save();
    EXPECT_EQ(written, std::vector<std::string>{path});
}

TEST_F(PreviewImageFixture, AFailedWriteIsSaidAndNotReportedAsSaved) {
    ui.queue(ScriptedUi::SaveAnswer{(folder / "x.png").string()});
    editor.dispatch([&] {
        savePreviewImage(editor, [](const std::string& path) { throw FileError("Cannot write " + path + ": disk full"); });
    });
    // The failure must reach the user exactly once, either as an error or as a message.
    ASSERT_EQ(ui.errors().size() + ui.messages().size(), 1u);
    // A thrown FileError leaves the status without the success text.
    EXPECT_NE(editor.main.get("Status").caption, "Preview saved as image");
}
