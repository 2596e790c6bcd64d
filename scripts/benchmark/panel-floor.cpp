// A plain Qt program's text panel, beside the xcb floor: a frameless window outside the window manager, of
// the size and place of the app's panel on the bench's second monitor, painting as many texts as the app's
// panel in one paintEvent. Driven by lines on its standard input:
//   show TEXT    a new window shows TEXT      renew TEXT    the window paints TEXT anew
//   close        the window goes
// It ends when its standard input does.
#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <iostream>
#include <memory>
#include <string>
#include <thread>

namespace {

class Panel : public QWidget {
public:
    Panel() {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // The app's panel on HDMI-1 (1920x1080 at 1920,0): 1140x820 in the middle.
        setGeometry(1920 + (1920 - 1140) / 2, (1080 - 820) / 2, 1140, 820);
    }

    void setText(const QString& text) {
        text_ = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The app's panel: the agent, the title and a badge, the text, and three lines below.
        static const char* const fixed[] = {"Codex",
                                            "Bench",
                                            "View only",
                                            "Clicks go to the window behind.",
                                            "Close via Lumaro in the menu bar.",
                                            "Long text is truncated."};
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawText(QPoint(24, 30), QString::fromUtf8(fixed[0]));
        painter.drawText(QPoint(120, 30), QString::fromUtf8(fixed[1]));
        painter.drawText(QPoint(width() - 100, 30), QString::fromUtf8(fixed[2]));
        painter.drawText(QRect(24, 80, width() - 48, height() - 200), Qt::TextWordWrap, text_);
        for (int i = 3; i < 6; ++i)
            painter.drawText(QPoint(12, height() - 80 + (i - 3) * 20), QString::fromUtf8(fixed[i]));
    }

private:
    QString text_;
};

std::unique_ptr<Panel> panel;

void run(const std::string& line) {
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const QString text = QString::fromStdString(space == std::string::npos ? "" : line.substr(space + 1));
    if (command == "show" && !panel) {
        panel = std::make_unique<Panel>();
        panel->setText(text);
        panel->show();
    } else if (command == "renew" && panel) {
        panel->setText(text);
    } else if (command == "close") {
        panel.reset();
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    std::thread([] {
        std::string line;
        while (std::getline(std::cin, line))
            QMetaObject::invokeMethod(
                qApp, [line] { run(line); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }).detach();
    const int status = app.exec();
    panel.reset();
    return status;
}
