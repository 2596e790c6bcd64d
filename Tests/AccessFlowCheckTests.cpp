// The offscreen access-flow check passes on the real window and notices a window that goes wrong.
#include "Setup/AccessFlowCheck.h"
#include "Support/AccessRig.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace lumaro;
using lumaro::test::AccessRig;

namespace {

/// Runs the check and returns its verdict and what it printed.
std::pair<bool, std::string> run(const AccessFlowCheck& check) {
    // The check writes to a C stream, so an unnamed temporary file collects its output. Closing
    // that file also deletes it.
    std::FILE* out = std::tmpfile();
    const bool passed = check.verifyAccessFlow(out);
    // Switching from writing to reading on one stream needs a repositioning call in between, and
    // the text has to be read from its start.
    std::rewind(out);
    std::string printed;
    // The character stays an int until it is compared, so that EOF cannot be confused with a byte
    // of value 0xFF.
    for (int c; (c = std::fgetc(out)) != EOF;)
        printed += static_cast<char>(c);
    std::fclose(out);
    return {passed, printed};
}

TEST(AccessFlowCheckTest, TheRealWindowPassesWithoutShowingOrPrompting) {
    AccessRig rig;
    const auto [passed, printed] = run(AccessFlowCheck(rig.services, rig.loop));
    EXPECT_TRUE(passed);
    // The comparison is exact: the success line and one newline, so even one extra word of output
    // fails the test.
    EXPECT_EQ(printed, std::string(AccessFlowCheck::successLine) + "\n");
    EXPECT_TRUE(rig.trust.prompts.empty());
    EXPECT_TRUE(rig.shell.settings.empty());
}

TEST(AccessFlowCheckTest, AFaultyWindowFailsSilently) {
    struct Case {
        const char* name;
        std::function<void(AccessFlowCheck&)> fault;
    };
    const std::vector<Case> cases{
        {"a repeated request sends again",
         [](AccessFlowCheck& c) {
             // A fault wraps the callback it is handed and returns a replacement. This one
             // forwards each batch of ids twice.
             c.sendThrough = [](AccessWindow::Send send) {
                 return [send](const std::vector<std::string>& ids) {
                     send(ids);
                     send(ids);
                 };
             };
         }},
        {"the first grant empties every request",
         [](AccessFlowCheck& c) {
             c.scanThrough = [](AccessWindow::Scan scan) {
                 return [scan] {
                     // The scan stays truthful until Chrome is allowed. From then on it reports
                     // all installed apps as allowed, so requests for other apps look answered
                     // too.
                     AccessSnapshot s = scan();
                     if (s.allowed.contains(SetupApp::chrome))
                         s.allowed = s.installed;
                     return s;
                 };
             };
         }},
        {"a request that is never sent",
         [](AccessFlowCheck& c) {
             // The window's own send is dropped, so a request appears to go out but no batch
             // arrives.
             c.sendThrough = [](AccessWindow::Send) { return [](const std::vector<std::string>&) {}; };
         }},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps the batches and grants of one fault out of the next.
        AccessRig rig;
        AccessFlowCheck check(rig.services, rig.loop);
        c.fault(check);
        const auto [passed, printed] = run(check);
        EXPECT_FALSE(passed) << c.name;
        // A failure is told by the return value alone; nothing is printed.
        EXPECT_EQ(printed, "") << c.name;
    }
}

} // namespace
