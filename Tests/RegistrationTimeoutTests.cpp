// A CLI that never ends: the registration check gives up after its 20 s limit and leaves nothing running.
#include "Fakes/FakeAgentCli.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumaro;
using lumaro::test::FakeAgentCli;
using lumaro::test::readText;
using lumaro::test::writeScript;

TEST(RegistrationTimeout, HangingCliEndsWithItsWholeGroup) {
    FakeAgentCli fake;
    // Ignores the terminate request and leaves a grandchild in its group that holds the output pipe.
    writeScript(fake.bin() / "codex", "trap '' TERM\n"
                                      "/bin/sleep 300 &\n"
                                      "echo $! > \"${0%/*}/grandchild\"\n"
                                      "echo starting\n"
                                      "while :; do /bin/sleep 1; done\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(fake.registration().state(Registration::Agent::codex), Registration::State::failed);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::seconds(20));
    EXPECT_LT(took, std::chrono::seconds(23));

    const pid_t grandchild = std::stoi(readText(fake.bin() / "grandchild"));
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        const std::string stat = readText("/proc/" + std::to_string(grandchild) + "/stat");
        const auto close = stat.rfind(')');
        gone = stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z");
        if (!gone)
            ::usleep(10000);
    }
    EXPECT_TRUE(gone);
    int status;
    EXPECT_LT(::waitpid(-1, &status, WNOHANG), 0);
}
