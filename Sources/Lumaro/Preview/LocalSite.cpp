// A web view on an off-the-record profile whose page may not leave its origin or ask for anything.
#include "Preview/LocalSite.h"

#include "Widgets/HeapTrim.h"

#include <QCoreApplication>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QThread>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

#include <utility>

namespace lumaro {

LocalSite::Policy::Policy(const QUrl& start, QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent), start_(start) {
    // Pages may ask for nothing: every request is answered at once, so no prompt can appear.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
}

bool LocalSite::Policy::sameOrigin(const QUrl& start, const QUrl& url) {
    return url.scheme() == start.scheme() && url.host() == start.host() && url.port() == start.port();
}

bool LocalSite::Policy::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    return sameOrigin(start_, url);
}

QWebEnginePage* LocalSite::Policy::createWindow(WebWindowType) {
    return nullptr;
}

void LocalSite::Policy::javaScriptAlert(const QUrl&, const QString&) {}

bool LocalSite::Policy::javaScriptConfirm(const QUrl&, const QString&) {
    return false;
}

bool LocalSite::Policy::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

QStringList LocalSite::Policy::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    return {};
}

LocalSite::LocalSite(const QUrl& url, QWidget* parent, std::chrono::milliseconds timeout)
    : QWebEngineView(parent), address_(url),
      // A profile without a storage name is off the record: nothing survives the view.
      profile_(new QWebEngineProfile(this)), policy_(new Policy(url, profile_, this)) {
    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QWebEngineSettings* settings = policy_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    // A page that sets no background of its own is written for a browser's white canvas (dark text on
    // the panel's dark colour could not be read), and before the first drawing the view shows it too.
    policy_->setBackgroundColor(Qt::white);
    setPage(policy_);
    setContextMenuPolicy(Qt::NoContextMenu);

    timeout_.setSingleShot(true);
    timeout_.setInterval(timeout);
    connect(&timeout_, &QTimer::timeout, this, [this] { stop(); });
    connect(policy_, &QWebEnginePage::loadFinished, &timeout_, &QTimer::stop);
    connect(policy_, &QWebEnginePage::loadFinished, this, &LocalSite::awaitFrame);
    timeout_.start();
    // A renderer that ended (killed, crashed, out of memory) leaves the view blank, so the page is loaded
    // again; a few times at most, so that a page that keeps ending its renderer is not run in a loop.
    revive_ = connect(policy_, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (revived_ < revivals) {
            ++revived_;
            policy_->triggerAction(QWebEnginePage::Reload);
        }
    });
    load(url);
}

void LocalSite::awaitFrame() {
    if (drawn_)
        return;
    const auto reached = [this] {
        if (!std::exchange(drawn_, true))
            Q_EMIT drawn();
    };
    // The page's frames reach the view through its quick surface; the first one drawn after the load is
    // the page.
    auto* surface = findChild<QQuickWidget*>();
    if (!surface || !surface->quickWindow()) {
        reached();
        return;
    }
    connect(surface->quickWindow(), &QQuickWindow::afterRendering, this, reached, Qt::SingleShotConnection);
}

class LocalSite::Remains : public QObject {
public:
    Remains(QWebEnginePage* page, QWebEngineProfile* profile)
        : QObject(QCoreApplication::instance()), page_(page), profile_(profile) {
        QTimer::singleShot(settleTime, this, [this] { deleteLater(); });
        // Qt WebEngine shuts down with the application, and no page may outlive that.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { release(); });
    }
    ~Remains() override {
        release();
        HeapTrim::soon();
    }

private:
    void release() {
        delete std::exchange(page_, nullptr);
        delete std::exchange(profile_, nullptr);
    }

    QWebEnginePage* page_;
    QWebEngineProfile* profile_;
};

LocalSite::~LocalSite() {
    timeout_.stop();
    // A page going away is no renderer to bring back.
    disconnect(revive_);
    // Without a main loop to come round (the application's end, a test) there is no later turn to wait for.
    if (thread()->loopLevel() == 0) {
        delete policy_;
        delete profile_;
        return;
    }
    // Destroying a page destroys its drawing surface, and Qt WebEngine's compositor thread may be handing
    // that surface a frame at that very moment, which ends the process ("pure virtual method called"). A
    // page destroyed in the turn in which it still loads and paints (an agent renewing its preview quickly)
    // hits that window. So the page stops, hides and leaves this view now, and goes with its profile once it
    // has settled: no load, no frame, the page before its profile.
    policy_->triggerAction(QWebEnginePage::Stop);
    policy_->setVisible(false);
    setPage(nullptr);
    policy_->setParent(nullptr);
    profile_->setParent(nullptr);
    new Remains(policy_, profile_);
}

} // namespace lumaro
