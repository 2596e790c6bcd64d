// The shell services on a Linux desktop: its accessibility settings, Qt's clipboard and its file manager.
#include "Qt/QtDesktopShell.h"

#include "Posix/AccessibilitySettings.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace lumaro {

bool QtDesktopShell::openSettings(std::string_view) {
    // Linux has no pane that grants window access; the desktop's accessibility settings come closest.
    return AccessibilitySettings::open();
}

bool QtDesktopShell::copyText(const std::string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const QString value = QString::fromStdString(text);
    clipboard->setText(value);
    // Without a clipboard owner (no X server, a refusing manager) the text does not stick.
    return clipboard->text() == value;
}

void QtDesktopShell::reveal(const std::filesystem::path& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
}

} // namespace lumaro
