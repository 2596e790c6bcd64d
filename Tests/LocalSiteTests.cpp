// The local page view against a server of our own: it stays on its origin and grants nothing.
#include "Preview/LocalSite.h"
#include "Support/LocalHttpServer.h"
#include "Support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <signal.h>

using namespace lumaro;
using lumaro::test::LocalHttpServer;

namespace {

// Milliseconds. The waits using this return as soon as their condition holds, so the full time is
// spent only when something fails.
constexpr int loadBound = 20000;
// How long a refused navigation gets to show up anyway.
constexpr int refusalBound = 1500;

// Runs two local servers: `server` holds the pages under test and `other` stands for a foreign
// origin. Each records the paths asked of it, so a navigation is judged by whether its request
// arrived and not only by what the view reports.
class LocalSiteTest : public testing::Test {
protected:
    void SetUp() override {
        server.page("/start", "<html><body>"
                              "<a id=same href='/next'>same</a>"
                              "<a id=blank target=_blank href='/popup'>blank</a>"
                              "</body></html>");
        // The first request stays on the page's origin and only the Location header points away,
        // which tests that a redirect's target is checked as well as the address first asked for.
        server.on("/redirect", {302, ("Location: " + other.origin() + "/redirected\r\n").toUtf8(), ""});
        // The attachment disposition makes the engine treat the response as a download and not as
        // a page to show.
        server.on("/download", {200,
                                "Content-Type: application/octet-stream\r\n"
                                "Content-Disposition: attachment; filename=\"file.bin\"\r\n",
                                "0123456789"});
        // The three dialogs block the script in turn, so the title is set only after all of them
        // have returned. It carries the answers of confirm and prompt out to the test.
        server.page("/dialogs", "<html><body><script>"
                                "alert('x');"
                                "const answer = confirm('y') + ':' + prompt('z', 'default');"
                                "document.title = 'after:' + answer;"
                                "</script></body></html>");
        // The outcome of the camera request is put in the title, where the test can read it
        // without running a script of its own.
        server.page("/camera", "<html><body><script>"
                               "navigator.mediaDevices.getUserMedia({video: true})"
                               ".then(() => { document.title = 'granted'; })"
                               ".catch(e => { document.title = 'denied:' + e.name; });"
                               "</script></body></html>");
    }

    // Opens `path` on the own origin in a visible view and waits for its first load to end. The
    // checks here are EXPECT because gtest's fatal assertions need a function returning void, so
    // the view is returned even after a timeout.
    std::unique_ptr<LocalSite> open(const QString& path) {
        auto site = std::make_unique<LocalSite>(QUrl(server.origin() + path));
        site->resize(600, 400);
        site->show();
        QSignalSpy loaded(site.get(), &QWebEngineView::loadFinished);
        EXPECT_TRUE(loaded.wait(loadBound)) << path.toStdString();
        return site;
    }

    LocalHttpServer server;
    LocalHttpServer other;
};

} // namespace

TEST(LocalSitePolicyTests, SameOriginComparesSchemeHostAndPort) {
    const QUrl start("http://localhost:3000/app/index.html");
    struct Row {
        const char* name;
        const char* url;
        bool allowed;
    };
    const Row rows[] = {
        {"other path", "http://localhost:3000/other", true},
        {"query and fragment", "http://localhost:3000/a?b=1#c", true},
        {"root without slash", "http://localhost:3000", true},
        {"other port", "http://localhost:3001/", false},
        {"other host", "http://127.0.0.1:3000/", false},
        {"outside site", "http://example.com/", false},
        {"other scheme", "https://localhost:3000/", false},
        {"no port", "http://localhost/", false},
        {"data url", "data:text/html,hi", false},
        {"about blank", "about:blank", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(LocalSite::Policy::sameOrigin(start, QUrl(row.url)), row.allowed) << row.name;
    // An absent port matches only an absent port.
    EXPECT_TRUE(LocalSite::Policy::sameOrigin(QUrl("http://localhost/"), QUrl("http://localhost/x")));
}

TEST_F(LocalSiteTest, NavigationsStayOnTheOrigin) {
    struct Row {
        const char* name;
        QString script;
        // The server that would receive the request if the navigation went through; for a foreign
        // port that is `other`.
        const LocalHttpServer& target;
        QString path;
        bool reached;
    };
    const QString otherPort = other.origin();
    // Keeps the server's own port and changes the host name, so a request that got through would
    // land in the record of `server`.
    const QString otherHost = QStringLiteral("http://localhost:%1").arg(server.port());
    const Row rows[] = {
        {"same-origin link", "document.getElementById('same').click()", server, "/next", true},
        {"same-origin script with query", "location.href = '/script?x=1#top'", server, "/script", true},
        {"same-origin subframe", "document.body.innerHTML += \"<iframe src='/frame'></iframe>\"", server,
         "/frame", true},
        {"other port", "location.href = '" + otherPort + "/port'", other, "/port", false},
        {"other host", "location.href = '" + otherHost + "/host'", server, "/host", false},
        {"redirect to other port", "location.href = '/redirect'", other, "/redirected", false},
        {"subframe on other port",
         "document.body.innerHTML += \"<iframe src='" + otherPort + "/sub'></iframe>\"", other, "/sub",
         false},
        {"link to new window", "document.getElementById('blank').click()", server, "/popup", false},
        {"script opens window", "window.open('/opened')", server, "/opened", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new view for each row, so one row's navigation cannot carry over into the next. The
        // servers and their records last for the whole test, which is why each row needs a path of
        // its own.
        auto site = open("/start");
        site->page()->runJavaScript(row.script);
        if (row.reached) {
            // The path is looked up without query or fragment: "/script?x=1#top" is expected as
            // "/script".
            EXPECT_TRUE(QTest::qWaitFor([&] { return row.target.received(row.path); }, loadBound));
        } else {
            // A refusal gives no event to wait for, so the full 1500 ms must pass before absence
            // means anything. With six refused rows this takes about 9 seconds.
            QTest::qWait(refusalBound);
            EXPECT_FALSE(row.target.received(row.path));
            // The view must also still be on its start page, so a refused navigation may not leave
            // it on an error page.
            EXPECT_EQ(site->url(), QUrl(server.origin() + "/start"));
        }
    }
    // The redirect itself was asked for on the own origin; only its target was refused.
    EXPECT_TRUE(server.received("/redirect"));
}

TEST_F(LocalSiteTest, APageWithoutABackgroundOfItsOwnIsOnWhiteInBothAppearances) {
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette before = QApplication::palette();
    for (const QColor window : {QColor(239, 239, 239), QColor(35, 38, 41)}) {
        QPalette palette = before;
        palette.setColor(QPalette::Window, window);
        // The text colour follows the window colour: a lightness of 239 gives black text, and (35,
        // 38, 41), with a lightness of 38, gives white.
        palette.setColor(QPalette::WindowText, window.lightness() < 128 ? Qt::white : Qt::black);
        QApplication::setPalette(palette);
        auto site = open("/start");
        EXPECT_EQ(site->page()->backgroundColor(), QColor(Qt::white)) << window.name().toStdString();
    }
    QApplication::setPalette(before);
}

TEST_F(LocalSiteTest, DownloadsAreRefused) {
    const lumaro::test::TempDir downloads;
    auto site = open("/start");
    // An empty directory of the test's own, so that any file found in it later was written by this
    // download.
    site->page()->profile()->setDownloadPath(QString::fromStdString(downloads.path().string()));
    int offered = 0;
    // The slot only counts and never accepts the request, so the test itself cannot start the
    // download. The view as context object ends the connection together with the view.
    QObject::connect(site->page()->profile(), &QWebEngineProfile::downloadRequested, site.get(),
                     [&](QWebEngineDownloadRequest*) { ++offered; });
    site->page()->runJavaScript("location.href = '/download'");
    ASSERT_TRUE(QTest::qWaitFor([&] { return offered > 0; }, loadBound));
    // The offer arrives before any data would be written, so a file gets time to appear before the
    // directory is checked.
    QTest::qWait(refusalBound);
    // Hidden files are included, so a partial file under a dotted name would be noticed too.
    EXPECT_TRUE(QDir(QString::fromStdString(downloads.path().string())).isEmpty(QDir::Files | QDir::Hidden));
    EXPECT_EQ(site->url(), QUrl(server.origin() + "/start"));
}

TEST_F(LocalSiteTest, CameraIsDeniedWithoutAPrompt) {
    auto site = std::make_unique<LocalSite>(QUrl(server.origin() + "/camera"));
    // The page asks for the camera while it loads, so the spy has to be in place before the event
    // loop runs. open() would return too late for that.
    QSignalSpy asked(&site->policy(), &QWebEnginePage::featurePermissionRequested);
    site->show();
    // Waits for either outcome, so that a granted camera fails at once in the comparison below and
    // not after the whole time limit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return site->title().startsWith("denied") || site->title() == "granted"; }, loadBound));
    // NotAllowedError is what a page gets for a refused permission; a missing device would give
    // NotFoundError.
    EXPECT_EQ(site->title(), "denied:NotAllowedError");
    // The page really asked, so the refusal is ours and not a missing camera.
    EXPECT_EQ(asked.count(), 1);
}

TEST_F(LocalSiteTest, PageDialogsAreDismissedWithoutAWindow) {
    auto site = std::make_unique<LocalSite>(QUrl(server.origin() + "/dialogs"));
    site->show();
    // Counted after show(), so the view is already included and any window more would belong to a
    // dialog.
    const auto before = QApplication::topLevelWidgets().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return site->title().startsWith("after:"); }, loadBound));
    // A dismissed confirm gives false and a dismissed prompt gives null, not its default text.
    EXPECT_EQ(site->title(), "after:false:null");
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST_F(LocalSiteTest, ProfileIsOffTheRecordAndOwnEach) {
    auto first = open("/start");
    auto second = open("/start");
    EXPECT_TRUE(first->page()->profile()->isOffTheRecord());
    // Separate profiles keep cookies and storage of one view out of the other, even when both show
    // the same address.
    EXPECT_NE(first->page()->profile(), second->page()->profile());
    EXPECT_EQ(first->address(), QUrl(server.origin() + "/start"));
}

TEST_F(LocalSiteTest, AFirstLoadThatHangsIsStopped) {
    server.on("/hang", {0, "", ""});
    // The short limit of 500 ms is for the test: the view must end the load by itself, long before
    // the 20 seconds waited below.
    LocalSite site(QUrl(server.origin() + "/hang"), nullptr, std::chrono::milliseconds(500));
    QSignalSpy finished(&site, &QWebEngineView::loadFinished);
    site.show();
    ASSERT_TRUE(finished.wait(loadBound));
    // loadFinished carries false, so the stopped load counts as failed and not as an empty page.
    EXPECT_EQ(finished.first().first().toBool(), false);
    // The request did reach the server, so the load ended for want of an answer and not because
    // the connection failed.
    EXPECT_TRUE(server.received("/hang"));
}

TEST_F(LocalSiteTest, APageWhoseRendererIsKilledIsLoadedAgainAFewTimesAtMost) {
    auto site = open("/start");
    // One kill more than there are revivals: with 3 revivals, kills 1 to 3 would each bring the
    // page back and kill 4 would leave it down.
    for (int kill = 1; kill <= LocalSite::revivals + 1; ++kill) {
        SCOPED_TRACE(kill);
        // Read anew in each round, because a revived page runs in a new process.
        const qint64 renderer = site->page()->renderProcessPid();
        ASSERT_GT(renderer, 0);
        // Made before the kill and anew for each round, so its first entry belongs to this reload
        // and not to an earlier one.
        QSignalSpy loaded(site.get(), &QWebEngineView::loadFinished);
        ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
        if (kill <= LocalSite::revivals) {
            ASSERT_TRUE(loaded.wait(loadBound)) << "the page was not loaded again";
            EXPECT_EQ(loaded.first().first().toBool(), true);
            EXPECT_NE(site->page()->renderProcessPid(), renderer);
            EXPECT_EQ(site->url(), QUrl(server.origin() + "/start"));
        } else {
            // A page that keeps losing its renderer is not loaded again and again.
            QTest::qWait(refusalBound);
            EXPECT_EQ(loaded.count(), 0);
            // Qt gives 0 when the page has no renderer process, so nothing was started again after
            // the last kill.
            EXPECT_EQ(site->page()->renderProcessPid(), 0);
        }
    }
}
