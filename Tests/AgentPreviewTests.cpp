// The preview content on the offscreen platform: plain texts, footer lines, both languages, colours.
#include "Preview/AgentPreview.h"
#include "Preview/LocalSite.h"
#include "Support/ScopedSystemFont.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/TruncatedText.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

/// Readable failure messages for texts.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace lumaro;
using Op = AgentRequest::Operation;

namespace {

// Builds a request directly, without parsing. Only the four fields below are set, so the rest keep
// whatever defaults AgentRequest gives them. Tests that don't care about the agent get Codex.
AgentRequest make(Op operation, const std::string& title, const std::string& content,
                  AgentRequest::Agent agent = AgentRequest::Agent::codex) {
    AgentRequest r;
    r.agent = agent;
    r.operation = operation;
    r.title = title;
    r.content = content;
    return r;
}

/// The preview at a panel's size, laid out.
std::unique_ptr<AgentPreview> shown(const AgentRequest& request, bool german, QSize size = {520, 588}) {
    // The preview has no parent, so the caller's unique_ptr owns it, and the child pointers the
    // tests look up are valid only while that pointer lives.
    auto preview = std::make_unique<AgentPreview>(request, german);
    // Sized before it is shown, so the first layout already uses the panel's size and cut texts
    // are cut for that width.
    preview->resize(size);
    preview->show();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so can't be
    // used in a function that returns the preview. On a timeout the test is marked failed but
    // carries on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(preview.get(), 5000));
    return preview;
}

QStringList footerLines(const AgentPreview& preview) {
    QStringList lines;
    const auto* footer = preview.findChild<QWidget*>("footer");
    // findChildren searches all levels and returns the labels in the order of the object tree, so
    // comparing the result with a list checks the order of the lines as well as their texts.
    for (const QLabel* label : footer->findChildren<QLabel*>())
        lines << label->text();
    return lines;
}

} // namespace

TEST(AgentPreviewTests, OutsideTextsAreShownAsPlainText) {
    const auto preview = shown(make(Op::text, "<b>x</b>", "<i>y</i> &amp; <a href='z'>z</a>"), false);
    const auto* title = preview->findChild<ElidedLabel*>("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->shownText(), "<b>x</b>");
    // The markup itself counts: three characters for the opening tag, one for x and four for the
    // closing tag make 8. Read as rich text, only the x would remain.
    EXPECT_EQ(title->shownText().size(), 8);
    const auto* text = preview->findChild<TruncatedText*>("text");
    ASSERT_TRUE(text);
    // The entity must also stay as its five typed characters instead of turning into a single
    // ampersand.
    EXPECT_EQ(text->shownLines(), QStringList{"<i>y</i> &amp; <a href='z'>z</a>"});
    // A QLabel left at its default format guesses from the text whether it is rich text, so every
    // label in the preview must have plain text set explicitly.
    for (const QLabel* label : preview->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

TEST(AgentPreviewTests, HeaderAndFooterInBothLanguages) {
    struct Row {
        const char* name;
        Op operation;
        std::string content;
        AgentRequest::Agent agent;
        bool german;
        QString agentName;
        QString badge;
        QStringList footer;
    };
    // Text and web each appear once per language and once per agent. The hint about truncated text
    // belongs to text previews only, so web rows expect two footer lines instead of three.
    const Row rows[] = {
        {"text, English",
         Op::text,
         "Hello",
         AgentRequest::Agent::codex,
         false,
         "Codex",
         "View only",
         {"Clicks go to the window behind.", "Close via Lumaro in the menu bar.", "Long text is truncated."}},
        {"text, German",
         Op::text,
         "Hallo",
         AgentRequest::Agent::claude,
         true,
         "Claude Code",
         "Nur Ansicht",
         {"Klicks treffen das Fenster dahinter.", "Schließen über Lumaro in der Menüleiste.",
          "Lange Texte werden gekürzt."}},
        {"web, English",
         Op::web,
         "http://localhost:5173/app",
         AgentRequest::Agent::claude,
         false,
         "Claude Code",
         "View only",
         {"Clicks go to the window behind.", "Close via Lumaro in the menu bar."}},
        {"web, German",
         Op::web,
         "http://127.0.0.1:8080/",
         AgentRequest::Agent::codex,
         true,
         "Codex",
         "Nur Ansicht",
         {"Klicks treffen das Fenster dahinter.", "Schließen über Lumaro in der Menüleiste."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto preview = shown(make(row.operation, "Title", row.content, row.agent), row.german);
        EXPECT_EQ(preview->findChild<QLabel*>("agent")->text(), row.agentName);
        EXPECT_EQ(preview->findChild<QLabel*>("badge")->text(), row.badge);
        EXPECT_EQ(footerLines(*preview), row.footer);
        // The first label found is also the first entry of footerLines, here the line about where
        // clicks go.
        const auto* footerFirst = preview->findChild<QWidget*>("footer")->findChildren<QLabel*>().front();
        EXPECT_TRUE(footerFirst->font().bold());
    }
}

TEST(AgentPreviewTests, WebPreviewShowsTheSiteAndItsAddress) {
    const auto preview = shown(make(Op::web, "Page", "http://localhost:5173/app/index.html"), false);
    const auto* site = preview->findChild<LocalSite*>("site");
    ASSERT_TRUE(site);
    EXPECT_EQ(site->address(), QUrl("http://localhost:5173/app/index.html"));
    EXPECT_EQ(preview->findChild<ElidedLabel*>("url")->text(), "http://localhost:5173/app/index.html");
    // The two kinds of content exclude each other: a web preview has a site and no text box.
    EXPECT_FALSE(preview->findChild<TruncatedText*>());
}

TEST(AgentPreviewTests, TheAddressLineFollowsTheSystemFontInAFixedPitch) {
    test::ScopedSystemFont system;
    // The system size is set before each preview is built, so the address font is worked out from
    // it: 11 points give 110/13, about 8.46, and 18 give 180/13, about 13.85.
    for (const double points : {11.0, 18.0}) {
        system.setPoints(points);
        const auto preview = shown(make(Op::web, "Page", "http://localhost:5173/"), false);
        const auto* url = preview->findChild<ElidedLabel*>("url");
        ASSERT_TRUE(url);
        // Ten points against a body text of thirteen, as the other texts of the panel keep their ratio.
        EXPECT_DOUBLE_EQ(url->font().pointSizeF(), 10 * points / 13) << points;
        // QFontInfo describes the font that was really matched, whereas QFont only holds what was
        // asked for.
        EXPECT_TRUE(QFontInfo(url->font()).fixedPitch()) << points;
        EXPECT_GE(url->height(), url->fontMetrics().height()) << points;
    }
}

TEST(AgentPreviewTests, ContentThatIsNoLocalSiteShowsNothing) {
    // A well-formed address, but not a local one. The preview is still built with the two footer
    // lines of a web preview, and the address does not fall back to being shown as text.
    const auto preview = shown(make(Op::web, "Page", "https://example.com/"), false);
    EXPECT_FALSE(preview->findChild<LocalSite*>());
    EXPECT_FALSE(preview->findChild<TruncatedText*>());
    EXPECT_EQ(footerLines(*preview).size(), 2);
}

TEST(AgentPreviewTests, ALongTitleStaysOnOneLineAndTheBadgeKeepsItsSize) {
    const std::string title(80, 'W');
    const auto preview = shown(make(Op::text, title, "x"), false);
    const auto* label = preview->findChild<ElidedLabel*>("title");
    // The label keeps the whole title in text(); only shownText() carries the cut, ending in an
    // ellipsis (U+2026).
    EXPECT_EQ(label->text().toStdString(), title);
    EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->height(), label->sizeHint().height());
    const auto* badge = preview->findChild<QLabel*>("badge");
    EXPECT_GE(badge->width(), badge->sizeHint().width());
    // The badge's geometry is relative to its parent, so it is shifted by the parent's position to
    // compare it with the preview's own rectangle.
    EXPECT_TRUE(preview->rect().contains(badge->geometry().translated(badge->parentWidget()->pos())));
}

TEST(AgentPreviewTests, LongTextIsCutAtTheTail) {
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("Line %1 with a few words to fill the width of the panel nicely\n").arg(i);
    const auto preview = shown(make(Op::text, "T", text.toStdString()), false, {520, 400});
    const auto* box = preview->findChild<TruncatedText*>("text");
    const QStringList lines = box->shownLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026)));
    EXPECT_TRUE(lines.front().startsWith("Line 0"));
    const int step = box->fontMetrics().height() + 4;
    // Each line takes its font height plus 4 pixels of spacing, with none after the last, hence
    // the minus 4. With a font height of 16 the step is 20, and ten lines take 196. One step of
    // tolerance is allowed over the box's height.
    EXPECT_LE(lines.size() * step - 4, box->contentsRect().height() + step);
}

TEST(AgentPreviewTests, HeaderUsesTheAccentWithWhiteText) {
    const auto preview = shown(make(Op::text, "T", "x"), false);
    auto* header = preview->findChild<QWidget*>("header");
    // The palette only says which colour is asked for; the rendered pixel further down proves that
    // the header really fills its background with it.
    EXPECT_EQ(header->palette().color(QPalette::Window).name(), "#0e6b66");
    EXPECT_EQ(header->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The header's look as rendered: its background pixel in the padding.
    const QImage image = header->grab().toImage();
    EXPECT_EQ(image.pixelColor(4, 4).name(), "#0e6b66");
}

TEST(AgentPreviewTests, ReadByAssistiveTechnologyAsItsWholeTexts) {
    struct Row {
        const char* name;
        bool german;
        std::vector<std::pair<QAccessible::Role, QString>> nodes;
    };
    const QString title = QString("A title far too long for the header of a panel, ").repeated(4);
    const QString content = "First line\nSecond line";
    const auto text = QAccessible::StaticText;
    const auto box = QAccessible::Client;
    // The drawn symbols and the header's divider have no node; the cut title is read in full.
    const Row rows[] = {
        {"English",
         false,
         {{box, ""},
          {text, "Codex"},
          {text, title},
          {text, "View only"},
          {text, content},
          {box, ""},
          {text, "Clicks go to the window behind."},
          {text, "Close via Lumaro in the menu bar."},
          {text, "Long text is truncated."}}},
        {"German",
         true,
         {{box, ""},
          {text, "Codex"},
          {text, title},
          {text, "Nur Ansicht"},
          {text, content},
          {box, ""},
          {text, "Klicks treffen das Fenster dahinter."},
          {text, "Schließen über Lumaro in der Menüleiste."},
          {text, "Lange Texte werden gekürzt."}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto preview = shown(make(Op::text, title.toStdString(), content.toStdString()), row.german);
        // Without a cut title the comparison below could not tell the whole text from the shown
        // one.
        ASSERT_NE(preview->findChild<ElidedLabel*>("title")->shownText(), title) << "the title must be cut";
        std::vector<std::pair<QAccessible::Role, QString>> nodes;
        // A std::function, because the lambda has to call itself by name, which a lambda held in
        // an auto variable can't do.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                // A node is recorded before its children, so the list runs in reading order: the
                // header's box, its texts, the content, then the footer's box and its lines.
                // Nesting depth is not recorded, nor is the preview itself, since the walk starts
                // with its children.
                nodes.emplace_back(child->role(), child->text(QAccessible::Name));
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(preview.get()));
        // Compares roles, names, order and count at once, so an extra node, such as one for a
        // drawn symbol, fails the row too.
        EXPECT_EQ(nodes, row.nodes);
    }
}
