// The status menu's view: header, overview, AI display rows, previews, routing, status and the window test.
#pragma once

#include "Menu/MenuContent.h"

#include <QWidget>

class QVBoxLayout;

namespace lumaro {

class MenuView : public QWidget {
    Q_OBJECT
public:
    /// Shows `content` as given; every control calls only its closures.
    explicit MenuView(MenuContent content, QWidget* parent = nullptr);

    const MenuContent& content() const { return content_; }

    static constexpr int fixedWidth = 332;

private:
    void build();
    void header(QVBoxLayout& root);
    void overviewButton(QVBoxLayout& root);
    void displaySection(QVBoxLayout& root);
    void routingAndAccess(QVBoxLayout& root);
    void windowTest(QVBoxLayout& root);
    MenuContent content_;
};

} // namespace lumaro
