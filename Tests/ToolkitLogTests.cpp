// The toolkit's message filter: its setup notices are dropped, every other message reaches the handler
// that was there before, once.
#include "Qt/ToolkitLog.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace lumaro;

namespace {

std::vector<std::string> seen;

void record(QtMsgType, const QMessageLogContext&, const QString& message) {
    seen.push_back(message.toStdString());
}

} // namespace

TEST(ToolkitLog, InstalledTwiceStillPassesEachMessageOnOnce) {
    unsetenv("QT_LOGGING_RULES");
    const QtMessageHandler before = qInstallMessageHandler(record);
    // A second call must not make the filter its own next handler, which would recurse on the first message.
    ToolkitLog::quietDefaults();
    ToolkitLog::quietDefaults();
    seen.clear();
    qWarning("This plugin does not support propagateSizeHints()");
    qWarning("A message of our own");
    qInstallMessageHandler(before);
    EXPECT_EQ(seen, std::vector<std::string>{"A message of our own"});
}
