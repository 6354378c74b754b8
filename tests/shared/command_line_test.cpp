/*
 * Checks the exact text of shell quoting on its own, then inside the refusal line for an asset,
 * where a quoted folder becomes part of a command to type.
 */
#include "programs/shared/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A folder named in a hint reads back, typed into a POSIX shell, as the one word it is.
TEST(QuotedForShell, QuotesOnlyWhatAShellWouldSplitOrExpand) {
    struct Case {
        std::string word;
        std::string quoted;
    };
    // A single quote cannot stand inside single quotes, so it's becomes 'it'\''s': close, escaped
    // quote, reopen. The empty word needs '' or the shell would drop the argument.
    const Case cases[] = {
        {"/usr/share/games/kurvolino", "/usr/share/games/kurvolino"},
        {"/opt/a-b_c.d/e+f@g:h%i", "/opt/a-b_c.d/e+f@g:h%i"},
        {"/opt/my games/share", "'/opt/my games/share'"},
        {"/opt/it's/here", "'/opt/it'\\''s/here'"},
        {"/opt/$HOME/*/`x`;&|", "'/opt/$HOME/*/`x`;&|'"},
        {"/opt/Ördner", "'/opt/Ördner'"},
        {"", "''"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(quoted_for_shell(item.word), item.quoted) << item.word;
    }
}

TEST(RefusedAssetLine, QuotesTheInstalledFolderOfItsHint) {
    // The action "open" and the reason come out joined as "cannot open: No such file or
    // directory".
    const Failure missing{"open", {}, "No such file or directory"};
    EXPECT_EQ(
        refused_asset_line("horse.bmp", "/home/u", missing, "the demo runs without its picture",
                           "/opt/my games/share/games/kurvolino", "scrolldemo"),
        "scrolldemo: \"horse.bmp\" in /home/u: cannot open: No such file or directory; the "
        "demo runs without its picture (scrolldemo -C '/opt/my games/share/games/kurvolino' "
        "finds the installed one)");
    // With an empty installed folder the whole parenthesised hint disappears, rather than
    // suggesting -C ''.
    EXPECT_EQ(refused_asset_line("horse.bmp", "/home/u", missing,
                                 "the demo runs without its picture", "", "scrolldemo"),
              "scrolldemo: \"horse.bmp\" in /home/u: cannot open: No such file or directory; the "
              "demo runs without its picture");
}

}  // namespace
