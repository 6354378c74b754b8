// rlesample in a real terminal: a tmux session of its own, which the test types keys into.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/rle/rle_test_support.h"

namespace {

using namespace std::chrono_literals;

// The session records the terminal's settings before and after the program, its exit status,
// and whatever input it left behind for the shell.
constexpr const char* session_script = R"(cd "$1"
stty -g > before
sh -c 'echo $$ > pid; exec "$0"' "$2"
echo $? > status
stty -g > after
stty -icanon min 0 time 3
dd bs=64 count=1 of=leftover 2>/dev/null
touch done
)";

class RlesampleInATerminal : public ::testing::Test {
protected:
    TempFolder work;
    // A server of the test's own; a fresh one for every session, since a server whose last
    // session has just ended may still be shutting down and refuse a new one.
    std::string server = "rle-test-" + std::to_string(::getpid());

    ~RlesampleInATerminal() override { tmux("kill-server"); }

    int tmux(const std::string& arguments) const {
        const std::string command =
            "env -u TMUX tmux -L " + server + " -f /dev/null " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }

    std::string text_of(const std::string& name) const {
        const rle_test::Bytes bytes = rle_test::read_file(work / name);
        return std::string(bytes.begin(), bytes.end());
    }

    bool appears(const std::string& name, std::chrono::milliseconds time_limit) const {
        const auto deadline = std::chrono::steady_clock::now() + time_limit;
        while (!std::filesystem::exists(work / name)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Starts the program in the session and returns once it waits for its key.
    void start_and_await_the_key() {
        std::ofstream(work / "session.sh") << session_script;
        ASSERT_EQ(tmux("new-session -d -x 80 -y 24 \"sh '" + (work / "session.sh") + "' '" +
                       work.path().string() + "' '" RLESAMPLE_PATH "'\""),
                  0);
        ASSERT_TRUE(appears("sampletxt.rle.txt", 20s));
        std::this_thread::sleep_for(300ms);
        ASSERT_FALSE(std::filesystem::exists(work / "status")) << "ended before a key was pressed";
    }
};

// Each key ends the wait, the key's whole sequence of bytes with it; Ctrl+C is a key like any
// other in raw mode, not a signal.
TEST_F(RlesampleInATerminal, EndsOnAnyKeyAndLeavesTheTerminalAsItWas) {
    for (const char* key : {"x", "Up", "F5", "C-c"}) {
        SCOPED_TRACE(key);
        tmux("kill-server");
        server = "rle-test-" + std::to_string(::getpid()) + "-" + key;
        std::filesystem::remove(work / "sampletxt.rle.txt");
        std::filesystem::remove(work / "status");
        std::filesystem::remove(work / "done");
        start_and_await_the_key();
        ASSERT_EQ(tmux(std::string("send-keys ") + key), 0);
        ASSERT_TRUE(appears("done", 20s));
        EXPECT_EQ(text_of("status"), "0\n");
        EXPECT_EQ(text_of("after"), text_of("before"));
        EXPECT_EQ(text_of("leftover"), "");
    }
}

TEST_F(RlesampleInATerminal, RestoresTheTerminalWhenASignalEndsIt) {
    start_and_await_the_key();
    const pid_t program = std::stoi(text_of("pid"));
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    ASSERT_TRUE(appears("done", 20s));
    EXPECT_EQ(text_of("status"), std::to_string(128 + SIGTERM) + "\n");
    EXPECT_EQ(text_of("after"), text_of("before"));
}

}  // namespace
