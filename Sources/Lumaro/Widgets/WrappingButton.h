// A push button whose label breaks at blanks onto more lines when the button is too narrow for one.
#pragma once

#include <QFontMetrics>
#include <QPushButton>
#include <QStringList>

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
    /// `label` broken at blanks into lines of at most `room` wide; a word wider than that keeps a line
    /// of its own.
    static QStringList broken(const QString& label, const QFontMetrics& metrics, int room);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void wrap();

    int padding_;
    QString label_;
};

} // namespace lumaro
