// The live view of a trusted local development page, kept on the page's own origin.
#pragma once

#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <chrono>

class QWebEngineProfile;

namespace lumaro {

class LocalSite : public QWebEngineView {
    Q_OBJECT

public:
    /// The navigation and permission policy of one view: it stays on the origin of `start`, opens no
    /// windows, downloads nothing and grants no permission, all without asking the user.
    class Policy : public QWebEnginePage {
    public:
        Policy(const QUrl& start, QWebEngineProfile* profile, QObject* parent);

        /// The page the view was opened with.
        const QUrl& start() const { return start_; }

        /// True when `url` has the scheme, host and port of `start`; an absent part matches only an
        /// absent part. Paths, queries and fragments may differ.
        static bool sameOrigin(const QUrl& start, const QUrl& url);

    protected:
        // Covers links, scripts, form posts, redirects and subframes alike.
        bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
        QWebEnginePage* createWindow(WebWindowType type) override;
        // A page's dialogs would take focus from the user and run a nested loop under the panel; they
        // are answered at once, as if dismissed.
        void javaScriptAlert(const QUrl& origin, const QString& message) override;
        bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
        bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                              QString* result) override;
        QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                const QStringList& acceptedMimeTypes) override;

    private:
        QUrl start_;
    };

    /// How long the first load may take before it is stopped.
    static constexpr std::chrono::seconds loadTimeout{60};
    /// How often a page whose renderer process ended is loaded again before the view leaves it blank.
    static constexpr int revivals = 3;
    /// How long a page outlives its view, stopped and hidden, before it is destroyed.
    static constexpr std::chrono::milliseconds settleTime{50};

    /// Creates the view on an off-the-record profile of its own and starts loading `url`; a first load that
    /// takes longer than `timeout` is stopped.
    explicit LocalSite(const QUrl& url, QWidget* parent = nullptr,
                       std::chrono::milliseconds timeout = loadTimeout);
    ~LocalSite() override;

    /// The address the view was opened with.
    const QUrl& address() const { return address_; }
    Policy& policy() const { return *policy_; }

Q_SIGNALS:
    /// Once, when the view has drawn its first frame after the first load ended.
    void drawn();

private:
    void awaitFrame();

    /// A page and its profile after their view went, until they are destroyed: the page first.
    class Remains;

    QUrl address_;
    QWebEngineProfile* profile_;
    Policy* policy_;
    QTimer timeout_;
    int revived_ = 0;
    bool drawn_ = false;
    QMetaObject::Connection revive_;
};

} // namespace lumaro
