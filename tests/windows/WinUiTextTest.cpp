// The Windows window's Ui apart from the system's dialogs: what it hands them
// (filters, default extension, custom colours, UTF-16 texts and paths) and
// how it reads the task dialog's answer.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "files/SystemText.h"
#include "win32/WinUiText.h"

namespace varnisk::win32 {
namespace {

TEST(WinUiText, FilterListsBecomeTheDialogsNulSeparatedForm) {
    struct Case {
        std::string windows;
        std::wstring dialog;
        int count;
    };
    using namespace std::string_literals;
    for (const Case& c : {
             Case{"Car datas|*.car;*.cam|Tyre sets|*.tyr", L"Car datas\0*.car;*.cam\0Tyre sets\0*.tyr\0\0"s, 2},
             Case{"PNG image (*.png)|*.png", L"PNG image (*.png)\0*.png\0\0"s, 1},
             // A description without patterns, at the end or with empty ones, is dropped.
             Case{"Caf\xE9|*.x|dangling", L"Caf\u00E9\0*.x\0\0"s, 1},
             Case{"Empty| |All|*.*|", L"All\0*.*\0\0"s, 1},
             Case{"", L""s, 0},
             Case{"|", L""s, 0},
             Case{" Spaced | *.a ", L"Spaced\0*.a\0\0"s, 1},
             Case{"\x80uro|*.e", L"\u20ACuro\0*.e\0\0"s, 1}}) {
        EXPECT_EQ(dialogFilter(c.windows), c.dialog) << c.windows;
        EXPECT_EQ(dialogFilterCount(c.windows), c.count) << c.windows;
    }
    // What the system reads: pairs up to the double NUL.
    const std::wstring list = dialogFilter("A|*.a|B|*.b");
    const wchar_t* p = list.c_str();
    std::vector<std::wstring> read;
    while (*p != L'\0') {
        read.emplace_back(p);
        p += read.back().size() + 1;
    }
    EXPECT_EQ(read, (std::vector<std::wstring>{L"A", L"*.a", L"B", L"*.b"}));
}

TEST(WinUiText, TheStartFilterIsTheRequestedOneOrTheFirst) {
    const std::string filter = "Car data File (*.car)|*.car|CamSet File (*.cam)|*.cam";
    struct Case { int requested; int start; };
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 1}, Case{0, 1}, Case{-4, 1}}) {
        EXPECT_EQ(startFilterIndex(filter, c.requested), c.start) << c.requested;
    }
    EXPECT_EQ(startFilterIndex("", 2), 1);
    EXPECT_EQ(defaultExtension("car"), L"car");
    EXPECT_EQ(defaultExtension(".png"), L"png");
    EXPECT_EQ(defaultExtension(""), L"");
}

TEST(WinUiText, CustomColourEntriesFillTheirSlotsAndKeepTheRest) {
    std::array<std::uint32_t, 16> slots{};
    slots.fill(0xFFFFFFu);
    slots[5] = 0x123456u;  // made by the user earlier
    applyCustomColours(slots, {"colorA=0000FF", "ColorP=a1b2c3", "colorB=0000F", "colorZ=000000", "colourC=000000",
                               "colorD=00G000", "colorE:112233", "colorf=010203"});
    std::array<std::uint32_t, 16> expected{};
    expected.fill(0xFFFFFFu);
    expected[0] = 0x0000FFu;
    expected[15] = 0xA1B2C3u;
    expected[5] = 0x010203u;  // 'f' names slot F
    EXPECT_EQ(slots, expected);
}

TEST(WinUiText, TextsAndPathsReachTheSystemAsUtf16AndComeBack) {
    // Every byte of code page 1252 (the five unassigned ones as the C1
    // controls of the same value) is one UTF-16 unit and comes back as it was.
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    const std::wstring wide = textToWide(all);
    ASSERT_EQ(wide.size(), all.size());
    EXPECT_EQ(wide[0x80 - 1], L'\u20AC');
    EXPECT_EQ(wide[0xE9 - 1], L'\u00E9');
    EXPECT_EQ(wide[0x81 - 1], L'\u0081');
    EXPECT_EQ(wideToText(wide), all);
    // What the code page cannot hold comes back as '?', a pair of surrogates
    // as one.
    EXPECT_EQ(wideToText(L"\u03A9 \U0001F600 \u00FC"), "? ? \xFC");

    struct PathCase { std::string utf8; std::wstring wide; std::string back; };
    for (const PathCase& c : {PathCase{"C:/Games/GP4/cars.wad", L"C:\\Games\\GP4\\cars.wad", "C:\\Games\\GP4\\cars.wad"},
                              PathCase{"C:\\Sp\xC3\xA4ter\\\xCE\xA9\xF0\x9F\x98\x80.cam",
                                       L"C:\\Sp\u00E4ter\\\u03A9\U0001F600.cam",
                                       "C:\\Sp\xC3\xA4ter\\\xCE\xA9\xF0\x9F\x98\x80.cam"},
                              PathCase{"", L"", ""}}) {
        EXPECT_EQ(pathToWide(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(wideToPath(c.wide), c.back) << c.utf8;
    }
}

TEST(WinUiText, ANonAsciiPathTheDialogAnswersOpensTheFile) {
    // A path as a dialog answers it, through the program's own file calls.
    wchar_t temp[MAX_PATH + 1];
    ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
    const std::wstring dialogAnswer = std::wstring(temp) + L"varnisk-\u00E9t\u00E9-\u03A9-\u20AC.cam";
    {
        std::ofstream out(std::filesystem::path(dialogAnswer), std::ios::binary);
        out << "camset";
    }
    const std::string path = wideToPath(dialogAnswer);
    std::ifstream in(systemPath(path), std::ios::binary);
    std::string read;
    in >> read;
    EXPECT_EQ(read, "camset");
    in.close();
    EXPECT_TRUE(DeleteFileW(pathToWide(path).c_str()));
}

TEST(WinUiText, TheTaskDialogsButtonGivesItsAnswer) {
    Question withEscape;
    withEscape.answers = {"Save", "Discard", "Cancel"};
    withEscape.defaultAnswer = 0;
    withEscape.escapeAnswer = 2;
    Question without = withEscape;
    without.escapeAnswer = -1;
    without.defaultAnswer = 1;
    struct Case { const Question* question; bool shown; int button; int answer; };
    for (const Case& c : {Case{&withEscape, true, kFirstAnswerButton + 0, 0},
                          Case{&withEscape, true, kFirstAnswerButton + 1, 1},
                          Case{&withEscape, true, kFirstAnswerButton + 2, 2},
                          Case{&withEscape, true, IDCANCEL, 2},
                          Case{&withEscape, false, 0, 2},
                          Case{&without, true, kFirstAnswerButton + 2, 2},
                          // Out of range or cancelled without an escape answer: the default.
                          Case{&without, true, kFirstAnswerButton + 3, 1},
                          Case{&without, true, IDCANCEL, 1},
                          Case{&without, false, 0, 1}}) {
        EXPECT_EQ(answerOfButton(*c.question, c.shown, c.button), c.answer)
            << c.button << " shown " << c.shown << " escape " << c.question->escapeAnswer;
    }
    // Each answer's button gives that answer back; the escape answer's is the
    // cancel button that Escape and the close box press.
    for (const Question* q : {&withEscape, &without}) {
        for (int i = 0; i < 3; ++i) EXPECT_EQ(answerOfButton(*q, true, answerButtonId(*q, i)), i) << i;
    }
    EXPECT_EQ(answerButtonId(withEscape, 2), IDCANCEL);
    EXPECT_EQ(answerButtonId(without, 2), kFirstAnswerButton + 2);
}

}  // namespace
}  // namespace varnisk::win32
