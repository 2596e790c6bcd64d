// Dropping Qt's setup notices before they reach the terminal.
#include "Qt/ToolkitLog.h"

#include <QString>
#include <QtGlobal>

#include <cstdlib>

namespace lumaro {

namespace {

QtMessageHandler previous = nullptr;

void filtered(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (ToolkitLog::isNoise(message.toStdString()))
        return;
    if (previous)
        previous(type, context, message);
}

} // namespace

bool ToolkitLog::isNoise(std::string_view message) {
    // Qt falls back to a private folder of its own, which is all Lumaro needs; the offscreen platform of
    // the design samples cannot pass size hints to a window manager it does not have, nor shape a window
    // that is only ever drawn into a picture.
    return message.starts_with("QStandardPaths: XDG_RUNTIME_DIR not set") ||
           message == "This plugin does not support propagateSizeHints()" ||
           message == "This plugin does not support setting window masks";
}

void ToolkitLog::quietDefaults() {
    // The user's rules win: whoever sets them wants to see what the toolkit says.
    // Installed once: a second time the filter would become its own next handler.
    if (previous || std::getenv("QT_LOGGING_RULES"))
        return;
    previous = qInstallMessageHandler(filtered);
}

} // namespace lumaro
