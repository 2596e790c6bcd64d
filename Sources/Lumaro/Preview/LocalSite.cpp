// A web view on an off-the-record profile whose page may not leave its origin or ask for anything.
#include "Preview/LocalSite.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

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
    setPage(policy_);
    setContextMenuPolicy(Qt::NoContextMenu);

    timeout_.setSingleShot(true);
    timeout_.setInterval(timeout);
    connect(&timeout_, &QTimer::timeout, this, [this] { stop(); });
    connect(policy_, &QWebEnginePage::loadFinished, &timeout_, &QTimer::stop);
    timeout_.start();
    load(url);
}

LocalSite::~LocalSite() {
    // The page must go before its profile, and both while the view still exists.
    timeout_.stop();
    delete policy_;
    delete profile_;
}

} // namespace lumaro
