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

/// Main thread only.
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
    /// The screens before our rules, the primary first; kept until Qt reports a change.
    const std::vector<ScreenEntry>& entries() const;
    /// Qt's screens as they are now.
    static std::vector<ScreenEntry> read();
    void watch(QScreen* screen);
    /// Drops what was kept of the last screen configuration.
    void forget();
    void changed();

    std::optional<ScreenFile> file_;
    mutable std::optional<std::vector<ScreenEntry>> entries_;
    mutable std::optional<std::vector<ScreenInfo>> infos_;
    std::function<void()> callback_;
    // Owns the signal connections so they end with this object.
    QObject context_;
};

} // namespace lumaro
