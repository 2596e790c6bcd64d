// The display source on Qt's screens, or on the screens of a screen file in headless runs.
#pragma once

#include "DisplaySource.h"
#include "Qt/ScreenFile.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QScreen;

namespace lumaro {

class QtDisplaySource : public DisplaySource {
public:
    /// Needs a QGuiApplication. With a screen file the screens are the file's, in its order.
    explicit QtDisplaySource(std::optional<ScreenFile> file = std::nullopt);
    ~QtDisplaySource() override;
    QtDisplaySource(const QtDisplaySource&) = delete;
    QtDisplaySource& operator=(const QtDisplaySource&) = delete;

    /// The source for this process: the file named by LUMARO_SCREENS when set, else Qt's screens.
    static std::unique_ptr<QtDisplaySource> fromEnvironment();

    std::vector<ScreenInfo> screens() const override;
    void onChange(std::function<void()> callback) override;
    Rect windowFrame(const Rect& frame) const override;
    Rect globalFrame(const Rect& window) const override;

private:
    /// The screens before our rules, the primary first.
    std::vector<ScreenEntry> entries() const;
    void watch(QScreen* screen);
    void changed();

    std::optional<ScreenFile> file_;
    std::function<void()> callback_;
    // Owns the signal connections so they end with this object.
    QObject context_;
};

} // namespace lumaro
