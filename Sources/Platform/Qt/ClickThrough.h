// Window flags and attributes of a panel that keeps the focus and the clicks where they are.
#pragma once

class QWidget;

namespace lumaro {

/// Makes `panel` a frameless tool window above the others that never becomes active and passes every
/// click to the window behind it. Call it before the panel is first shown.
void clickThrough(QWidget& panel);

} // namespace lumaro
