#include "programs/shared/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A folder named in a hint reads back, typed into a POSIX shell (or, in the Windows build, a
// command prompt), as the one word it is.
TEST(QuotedForShell, QuotesOnlyWhatAShellWouldSplitOrExpand) {
    struct Case {
        std::string word;
        std::string quoted;
    };
    const Case cases[] = {
#if defined(_WIN32)
        {"C:\\Games\\Kurvolino", "C:\\Games\\Kurvolino"},
        {"C:\\Mein Ordner\\kurvolino", "\"C:\\Mein Ordner\\kurvolino\""},
        {"C:\\Spiele&Co", "\"C:\\Spiele&Co\""},
        {"C:\\Mein \xD6rdner", "\"C:\\Mein \xD6rdner\""},  // in the ANSI code page
        {"", "\"\""},
#else
        {"/usr/share/games/kurvolino", "/usr/share/games/kurvolino"},
        {"/opt/a-b_c.d/e+f@g:h%i", "/opt/a-b_c.d/e+f@g:h%i"},
        {"/opt/my games/share", "'/opt/my games/share'"},
        {"/opt/it's/here", "'/opt/it'\\''s/here'"},
        {"/opt/$HOME/*/`x`;&|\\", "'/opt/$HOME/*/`x`;&|\\'"},
        {"/opt/Ördner", "'/opt/Ördner'"},
        {"", "''"},
#endif
    };
    for (const Case& item : cases) {
        EXPECT_EQ(quoted_for_shell(item.word), item.quoted) << item.word;
    }
}

// The hint names the installed folder as the table above quotes it; without one, no hint.
TEST(RefusedAssetLine, QuotesTheInstalledFolderOfItsHint) {
    const Failure missing{"open", {}, "No such file or directory"};
    const std::string line_start =
        "scrolldemo: \"horse.bmp\" in /home/u: cannot open: No such file or directory; the demo "
        "runs without its picture";
    const std::string installed = "/opt/my games/share/games/kurvolino";
    EXPECT_EQ(refused_asset_line("horse.bmp", "/home/u", missing,
                                 "the demo runs without its picture", installed, "scrolldemo"),
              line_start + " (scrolldemo -C " + quoted_for_shell(installed) +
                  " finds the installed one)");
    EXPECT_NE(quoted_for_shell(installed), installed);
    EXPECT_EQ(refused_asset_line("horse.bmp", "/home/u", missing,
                                 "the demo runs without its picture", "", "scrolldemo"),
              line_start);
}

}  // namespace
