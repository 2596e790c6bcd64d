// Building the preview's three parts; outside texts go only into plain-text widgets.
#include "Preview/AgentPreview.h"

#include "Preview/WebViews.h"
#include "Theme/TokensColors.h"
#include "Widgets/Colours.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/Fonts.h"
#include "Widgets/LineSymbol.h"
#include "Widgets/PlainText.h"
#include "Widgets/TextAccessibility.h"
#include "Widgets/TruncatedText.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QVBoxLayout>

namespace lumaro {

namespace {

/// Every text of the preview, one table a language.
struct PreviewTexts {
    const char* viewOnly;
    const char* clicksBehind;
    const char* closeVia;
    const char* truncated;

    // Both tables are built on the first call and live until the program ends, so the returned
    // reference and its pointers can be kept. A new text needs an entry in each table: a member
    // left out of an initialiser becomes a null pointer without an error.
    static const PreviewTexts& of(bool german) {
        static const PreviewTexts english{
            .viewOnly = "View only",
            .clicksBehind = "Clicks go to the window behind.",
            .closeVia = "Close via Lumaro in the menu bar.",
            .truncated = "Long text is truncated.",
        };
        static const PreviewTexts deutsch{
            .viewOnly = "Nur Ansicht",
            .clicksBehind = "Klicks treffen das Fenster dahinter.",
            .closeVia = "Schließen über Lumaro in der Menüleiste.",
            .truncated = "Lange Texte werden gekürzt.",
        };
        return german ? deutsch : english;
    }
};

// Our own fixed texts; plain text all the same, so nothing in them is ever read as markup.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = PlainText::label(text, parent);
    label->setFont(font);
    return label;
}

} // namespace

// Whatever is not `codex` takes the second name, so a further agent needs its own branch here.
QString AgentPreview::agentName(AgentRequest::Agent agent) {
    return agent == AgentRequest::Agent::codex ? QStringLiteral("Codex") : QStringLiteral("Claude Code");
}

// The curve is flattened to a polygon and rounded to whole pixels, because a region has no partly
// covered ones. AgentPanel masks its window with this same function, so the window's corners and
// the content's match as long as both have the same size.
QRegion AgentPreview::outline(QSize size) {
    constexpr double radius = 16;
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// A mask keeps the size it was made with; without a new one at each resize, a preview that grew
// would stay cut to its old outline.
void AgentPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On the panel this clips the content the way the panel's shape clips the window; drawn elsewhere (the
    // samples) it is the only clip.
    setMask(outline(size()));
}

// The request is copied before the three parts are built, since each of them reads `request_` or
// `german_`. They are stacked from top to bottom in the order they are added.
AgentPreview::AgentPreview(const AgentRequest& request, bool german, QWidget* parent)
    : QWidget(parent), request_(request), german_(german) {
    TextAccessibility::install();
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header());
    // The middle takes all the spare height. With nothing to show, an empty stretch takes its
    // place, so the footer still sits at the bottom edge.
    if (QWidget* middle = content())
        stack->addWidget(middle, 1);
    else
        stack->addStretch(1);
    stack->addWidget(footer());
}

QWidget* AgentPreview::header() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    header->setAutoFillBackground(true);
    // Child widgets inherit this palette, so the labels come out white on the accent colour
    // without setting it themselves.
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, Colours::token(TokensColors::accent));
    palette.setColor(QPalette::WindowText, Qt::white);
    header->setPalette(palette);

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(12);
    row->setAlignment(Qt::AlignVCenter);
    row->addWidget(new LineSymbol(LineSymbol::Shape::window, 22, header));

    auto* agent = plainLabel(agentName(request_.agent), Fonts::points(QFont(), 13, QFont::Bold), header);
    agent->setObjectName(QStringLiteral("agent"));
    row->addWidget(agent);

    auto* divider = new QFrame(header);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedSize(1, 18);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    // The line is the frame's own background, white at 110 of 255, about 43 percent, so the accent
    // colour shows through.
    line.setColor(QPalette::Window, QColor(255, 255, 255, 110));
    divider->setPalette(line);
    divider->setFrameShadow(QFrame::Plain);
    row->addWidget(divider);

    // A missing title becomes an empty label that still takes the row's spare width, which keeps
    // the eye and the badge at the right edge.
    auto* title = new ElidedLabel(QString::fromStdString(request_.title.value_or("")), header);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Fonts::points(QFont(), 13));
    // The title gives way to the badge, never the other way round.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(title, 1);

    row->addWidget(new LineSymbol(LineSymbol::Shape::eye, 12, header));
    auto* badge =
        plainLabel(QString::fromUtf8(PreviewTexts::of(german_).viewOnly), Fonts::points(QFont(), 12), header);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(badge);
    return header;
}

// Text is shown as it stands; for other operations the content must be accepted by `localSite`. A
// text request without content falls through to the null address and also returns nothing, which
// the constructor fills with a stretch.
QWidget* AgentPreview::content() {
    if (request_.operation == AgentRequest::Operation::text && request_.content) {
        auto* text = new TruncatedText(QString::fromStdString(*request_.content), 4, this);
        text->setObjectName(QStringLiteral("text"));
        text->setFont(Fonts::points(QFont(), 17));
        text->setContentsMargins(24, 24, 24, 24);
        text->setAutoFillBackground(true);
        text->setBackgroundRole(QPalette::Base);
        text->setForegroundRole(QPalette::Text);
        return text;
    }
    const auto address = request_.content ? AgentRequest::localSite(*request_.content) : std::nullopt;
    if (!address)
        return nullptr;
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without the web module the page's place stays empty; the address below still says what it was.
    QWidget* site = WebViews::open(QUrl(QString::fromStdString(address->text)), box);
    if (!site)
        site = new QWidget(box);
    site->setObjectName(QStringLiteral("site"));
    column->addWidget(site, 1);
    auto* url = new ElidedLabel(QString::fromStdString(address->text), box);
    url->setObjectName(QStringLiteral("url"));
    url->setFont(Fonts::monospaced(QFont(), 10));
    url->setContentsMargins(8, 8, 8, 8);
    // The width hint is ignored so that a long address is shortened instead of widening the
    // preview.
    url->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(url);
    return box;
}

QWidget* AgentPreview::footer() {
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    const PreviewTexts& words = PreviewTexts::of(german_);
    column->addWidget(
        plainLabel(QString::fromUtf8(words.clicksBehind), Fonts::points(QFont(), 12, QFont::Bold), footer));
    column->addWidget(plainLabel(QString::fromUtf8(words.closeVia), Fonts::points(QFont(), 12), footer));
    // The operation alone decides this, not the text's length: a text preview has three footer
    // lines, others two.
    if (request_.operation == AgentRequest::Operation::text)
        column->addWidget(plainLabel(QString::fromUtf8(words.truncated), Fonts::points(QFont(), 12), footer));
    return footer;
}

} // namespace lumaro
