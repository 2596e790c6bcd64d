// The window overview's root view: header, display map, display columns, status row and access line.
#pragma once

#include "DeskScreen.h"
#include "DeskWindow.h"
#include "Overview/DesktopLists.h"
#include "Overview/DesktopModel.h"
#include "Overview/OverviewColours.h"
#include "Overview/OverviewText.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace lumaro {

class DisplayMap;
class LineSymbol;

/// Redraws on every published change of the model and every keystroke in the search field.
class Overview : public QWidget {
    Q_OBJECT
public:
    /// The model outlives the view.
    Overview(DesktopModel& model, bool german, QWidget* parent = nullptr);

    DesktopModel& model() const { return model_; }
    bool german() const { return text_.german; }

    /// The lists of the model under the current search.
    DesktopLists lists() const;
    std::optional<DeskScreen> valid() const { return lists().valid(); }
    std::vector<DeskWindow> confirmed() const { return lists().confirmed(); }
    std::vector<DeskWindow> extras() const { return lists().extras(); }
    std::vector<DeskWindow> matches() const { return lists().matches(); }
    std::string status() const { return text_.status(valid(), model_.selected()); }
    std::string count(std::size_t n) const { return text_.count(n); }
    std::string state(DeskWindow::State s) const { return text_.state(s); }

    /// The search field's text.
    std::string search() const;
    /// The window whose row is under the pointer; the map draws it highlighted.
    const std::optional<std::string>& highlighted() const { return highlighted_; }
    void setHighlighted(std::optional<std::string> id);
    /// The other-entries popup is open.
    bool showExtra() const;
    void setShowExtra(bool show);

    /// The display map.
    DisplayMap* map() const { return map_; }
    /// One display column for a screen and its 1-based number.
    QWidget* column(const DeskScreen& screen, int number);
    /// One window row; `current` is the display whose column lists it, nothing in the other entries.
    QWidget* row(const DeskWindow& window, const std::optional<std::string>& current);
    /// The edge of a window row's icon, the largest icon the overview draws.
    static constexpr int rowIcon = 30;
    /// The application icon of a window at an edge length.
    QWidget* icon(const DeskWindow& window, int size) const;
    /// Paints the same icon into `box`, for the map.
    void paintIcon(QPainter& painter, const DeskWindow& window, const QRectF& box,
                   const OverviewColours& tone) const;

    /// The other-entries popup, for tests; nothing while closed.
    QWidget* extraPopup() const;

    /// Column width and height for the current size of the columns' area.
    void layoutColumns();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// What the columns were last built from.
    struct Drawn {
        std::vector<DeskScreen> screens;
        std::vector<DeskWindow> windows;
        std::optional<std::string> selected;
        bool busy = false;
        WindowAccess scope;
        std::string search;
        /// The processes whose icon the rows draw: an icon only ever arrives or goes, never changes.
        std::vector<std::int32_t> iconed;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };

    void build();
    void redraw();
    void rebuildColumns();
    void fillExtras();
    void restyle();

    DesktopModel& model_;
    const OverviewText text_;
    std::optional<std::string> highlighted_;
    std::optional<Drawn> drawn_;

    QLabel* subtitle_ = nullptr;
    QLineEdit* field_ = nullptr;
    QToolButton* clear_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QWidget* unavailable_ = nullptr;
    DisplayMap* map_ = nullptr;
    QScrollArea* columnsArea_ = nullptr;
    QPointer<QWidget> columns_;
    std::vector<QWidget*> columnList_;
    LineSymbol* statusSymbol_ = nullptr;
    LineSymbol* statusCheck_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* other_ = nullptr;
    QLabel* access_ = nullptr;
    QPushButton* grant_ = nullptr;
    QFrame* search_ = nullptr;
    QFrame* accessLine_ = nullptr;
    QPointer<QFrame> popup_;
    bool restyling_ = false;
};

} // namespace lumaro
