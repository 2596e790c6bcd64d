// Qt's screens, primary first, with our display rules applied.
#include "Qt/QtDisplaySource.h"

#include <QGuiApplication>
#include <QScreen>

namespace lumaro {

namespace {

Rect rectOf(const QRect& r) {
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

// Both frames keep Qt's top-left coordinates here; ScreenEntry::infos makes them y-up later. The
// uuid, builtin and mirrored values stay unset, which tells infos to work them out itself.
ScreenEntry entryOf(const QScreen& screen) {
    ScreenEntry entry;
    entry.name = screen.name().toStdString();
    entry.geometry = rectOf(screen.geometry());
    entry.available = rectOf(screen.availableGeometry());
    entry.manufacturer = screen.manufacturer().toStdString();
    entry.model = screen.model().toStdString();
    entry.serial = screen.serialNumber().toStdString();
    return entry;
}

} // namespace

// The signals are connected with a screen file too. Entries then still come from the file, so a
// change in Qt's screens runs the callback but leaves the reported list the same.
QtDisplaySource::QtDisplaySource(std::optional<ScreenFile> file) : file_(std::move(file)) {
    auto* app = qGuiApp;
    if (!app)
        return;
    // The cache goes the moment Qt reports a change; the callback is queued, so that it sees the screen
    // list after Qt has finished updating it.
    for (auto signal : {&QGuiApplication::screenAdded, &QGuiApplication::screenRemoved,
                        &QGuiApplication::primaryScreenChanged})
        QObject::connect(app, signal, &context_, [this](QScreen*) { forget(); });
    // A screen that joins later needs its own geometry connections, since the loop at the end
    // reaches only those present now.
    QObject::connect(
        app, &QGuiApplication::screenAdded, &context_,
        [this](QScreen* screen) {
            watch(screen);
            changed();
        },
        Qt::QueuedConnection);
    // Nothing has to be unwatched: Qt drops a screen's connections when the QScreen is destroyed.
    QObject::connect(
        app, &QGuiApplication::screenRemoved, &context_, [this](QScreen*) { changed(); },
        Qt::QueuedConnection);
    QObject::connect(
        app, &QGuiApplication::primaryScreenChanged, &context_, [this](QScreen*) { changed(); },
        Qt::QueuedConnection);
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
}

// context_ is the last member, so it is destroyed first and its connections end before callback_
// and the kept lists go.
QtDisplaySource::~QtDisplaySource() = default;

std::unique_ptr<QtDisplaySource> QtDisplaySource::fromEnvironment() {
    std::string error;
    // The message is dropped here: a file that cannot be used gives no ScreenFile, and the source
    // then reports Qt's screens.
    return std::make_unique<QtDisplaySource>(ScreenFile::fromEnvironment(error));
}

// Forgetting runs directly and the callback queued, so a callback that asks for screens() gets a
// fresh list. A change that touches both frames can run the callback twice.
void QtDisplaySource::watch(QScreen* screen) {
    for (auto signal : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged})
        QObject::connect(screen, signal, &context_, [this] { forget(); });
    QObject::connect(
        screen, &QScreen::geometryChanged, &context_, [this] { changed(); }, Qt::QueuedConnection);
    QObject::connect(
        screen, &QScreen::availableGeometryChanged, &context_, [this] { changed(); }, Qt::QueuedConnection);
}

void QtDisplaySource::changed() {
    if (callback_)
        callback_();
}

void QtDisplaySource::forget() {
    // Both go together, as infos_ is made from entries_: left behind, it would keep screens() on
    // the old configuration.
    entries_.reset();
    infos_.reset();
}

// Without a file the reference holds only until forget() resets the list, so use it at once and do
// not store it.
const std::vector<ScreenEntry>& QtDisplaySource::entries() const {
    if (file_)
        return file_->screens;
    if (!entries_)
        entries_ = read();
    return *entries_;
}

std::vector<ScreenEntry> QtDisplaySource::read() {
    std::vector<ScreenEntry> entries;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        entries.push_back(entryOf(*primary));
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            entries.push_back(entryOf(*screen));
    return entries;
}

std::vector<ScreenInfo> QtDisplaySource::screens() const {
    // The display identifiers are hashes of the screens' descriptions: made once per configuration.
    if (!infos_)
        infos_ = ScreenEntry::infos(entries());
    return *infos_;
}

// The y-up origin is the primary screen's bottom-left corner, while Qt's origin may lie elsewhere.
// So the frame is flipped against the primary's height and then moved by its position: with the
// primary at x = 1920, 1920 is added to x.
Rect QtDisplaySource::windowFrame(const Rect& frame) const {
    const auto& list = entries();
    if (list.empty())
        return frame.flipped(0);
    const Rect first = list.front().geometry;
    Rect window = frame.flipped(first.height);
    window.x += first.x;
    window.y += first.y;
    return window;
}

// Undoes windowFrame in reverse order: the primary's position comes off first, then the flip.
Rect QtDisplaySource::globalFrame(const Rect& window) const {
    const auto& list = entries();
    if (list.empty())
        return window.flipped(0);
    const Rect first = list.front().geometry;
    return Rect{window.x - first.x, window.y - first.y, window.width, window.height}.flipped(first.height);
}

void QtDisplaySource::onChange(std::function<void()> callback) {
    callback_ = std::move(callback);
}

} // namespace lumaro
