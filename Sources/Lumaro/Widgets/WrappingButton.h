// A push button whose label breaks at blanks onto more lines when the button is too narrow for one.
#pragma once

#include <QPushButton>

namespace lumaro {

class WrappingButton : public QPushButton {
    Q_OBJECT

public:
    /// `padding`: the room its style sheet keeps on either side of the content.
    explicit WrappingButton(int padding, QWidget* parent = nullptr);

    /// The label on one line; it is shown broken where the width asks for it.
    void setLabel(const QString& label);
    /// `symbol` at `size` before the label, `gap` away from it.
    void setSymbol(const QIcon& symbol, QSize size, int gap);
    const QString& label() const { return label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void wrap();

    int padding_;
    QString label_;
};

} // namespace lumaro
