// The window overview's root view: header, display map, display columns, status row and access line.
#pragma once

#include "DeskScreen.h"
#include "DeskWindow.h"
#include "Overview/DesktopLists.h"
#include "Overview/DesktopModel.h"
#include "Overview/OverviewColours.h"
#include "Overview/OverviewColumn.h"
#include "Overview/OverviewText.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace lumaro {

class DisplayMap;
class LineSymbol;
class OverviewCard;
class WindowRow;

/// Follows every published change of the model and every keystroke in the search field: rows whose window
/// did not change are left as they are, and the search only shows and hides rows.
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
    /// Counts the changes of the displays, the AI display, the windows and their icons that the view
    /// drew; a scan that found the desktop as it was leaves it.
    std::uint64_t drawn() const { return drawn_; }
    /// The window passes the search, as its row shows it; computed once per keystroke and scan.
    bool shownBySearch(const std::string& window) const;
    /// The edge of a window row's icon, the largest icon the overview draws.
    static constexpr int rowIcon = 30;
    /// Paints the application icon of a window into `box`, for the map.
    void paintIcon(QPainter& painter, const DeskWindow& window, const QRectF& box,
                   const OverviewColours& tone) const;

    /// The other-entries popup, for tests; nothing while closed.
    QWidget* extraPopup() const;

    /// Column width and height for the current size of the columns' area.
    void layoutColumns();

    /// The rows a column's first fill makes in one turn of the event loop; the rest follow in later turns,
    /// so that requests waiting on the main thread are answered between them.
    static constexpr std::size_t rowsPerTurn = 40;
    /// Rows of a first fill are still to be made.
    bool filling() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// What the column headers were last drawn from.
    struct Heads {
        std::vector<DeskScreen> screens;
        std::optional<std::string> valid;
        bool busy = false;
        friend bool operator==(const Heads&, const Heads&) = default;
    };
    /// What the rows were last drawn from.
    struct Synced {
        std::vector<DeskWindow> windows;
        WindowAccess scope = WindowAccess::none;
        /// The processes whose icon the rows draw: an icon only ever arrives or goes, never changes.
        std::vector<std::int32_t> iconed;
        friend bool operator==(const Synced&, const Synced&) = default;
    };

    void build();
    void buildHeader(QVBoxLayout* root);
    /// The search field's width with `beforeField` points of symbol and spacing before its text field.
    int searchWidth(int beforeField) const;
    void buildContent(QVBoxLayout* root);
    void buildFooter(QVBoxLayout* root);
    void redraw();
    void searched();
    void rebuildColumns();
    OverviewColumn column(const DeskScreen& screen, int number, QWidget* parent);
    void columnHead(OverviewColumn& column, QVBoxLayout* stack);
    void columnList(OverviewColumn& column, QVBoxLayout* stack);
    void drawHead(OverviewColumn& column);
    void syncRows();
    void syncColumns(bool update, std::size_t& budget);
    void syncRows(OverviewColumn& column, const std::vector<const DeskWindow*>& windows, bool update,
                  std::size_t& budget);
    void placeRows(OverviewColumn& column, std::vector<WindowRow*> rows, const std::vector<bool>& made);
    void fillMore();
    /// Lays out the lists being filled; true while rows are left to make.
    bool layOutFills();
    void layOutHidden(OverviewColumn& column);
    void endFill(OverviewColumn& column);
    WindowRow* row(const DeskWindow& window, const std::optional<std::string>& current, QWidget* parent);
    void updateRow(WindowRow& row, const DeskWindow& window);
    void offerMove(WindowRow& row);
    void openMove(WindowRow* row);
    QWidget* icon(const DeskWindow& window, int size, QWidget* parent);
    bool hasIcon(const DeskWindow& window) const;
    void match();
    void filterRows();
    void drawCounts();
    void followPointer();
    void fillExtras();
    void restyle();
    bool focusNextPrevChild(bool next) override;

    DesktopModel& model_;
    const OverviewText text_;
    std::optional<std::string> highlighted_;
    std::optional<Heads> heads_;
    std::optional<Synced> synced_;
    /// The other entries' windows.
    std::vector<std::string> extras_;
    std::vector<OverviewColumn> columnList_;
    /// Every listed window's match of the current search.
    std::unordered_map<std::string, bool> matched_;
    /// The rows' icons, scaled once per process.
    mutable std::map<std::int32_t, std::pair<qint64, QPixmap>> scaled_;
    /// The map's icons, scaled once per process and size.
    mutable std::map<std::int32_t, std::tuple<qint64, QSize, QImage>> mapIcons_;

    QLabel* subtitle_ = nullptr;
    QLineEdit* field_ = nullptr;
    QToolButton* clear_ = nullptr;
    QToolButton* refresh_ = nullptr;
    QWidget* unavailable_ = nullptr;
    DisplayMap* map_ = nullptr;
    QScrollArea* columnsArea_ = nullptr;
    QPointer<QWidget> columns_;
    LineSymbol* statusSymbol_ = nullptr;
    LineSymbol* statusCheck_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* other_ = nullptr;
    QLabel* access_ = nullptr;
    QPushButton* grant_ = nullptr;
    OverviewCard* search_ = nullptr;
    OverviewCard* accessLine_ = nullptr;
    QPointer<QFrame> popup_;
    /// Makes the next slice of rows a turn later.
    QTimer* fill_ = nullptr;
    bool restyling_ = false;
    std::uint64_t drawn_ = 0;
};

} // namespace lumaro
