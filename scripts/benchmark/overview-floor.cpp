// The floor of the overview: a plain Qt program that lists the client windows the plainest way (what the
// window list reads of each, in one pipelined batch over xcb) and shows their titles in a list under a
// search field that hides the rows not matching. Its window is named "Overview floor"; it ends when the
// window closes or on SIGTERM.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                    nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    std::free(r);
    return a;
}

/// The titles of the client windows: geometry, position, attributes and eleven properties of each, asked at
/// once, then read.
QStringList titles() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QStringList out;
    if (xcb_connection_has_error(c))
        return out;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char* names[] = {"_NET_WM_NAME",
                           "_NET_WM_PID",
                           "_NET_FRAME_EXTENTS",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_STATE",
                           "_NET_WM_WINDOW_OPACITY",
                           "WM_NAME",
                           "WM_CLASS",
                           "WM_TRANSIENT_FOR",
                           "WM_NORMAL_HINTS",
                           "WM_STATE"};
    std::vector<xcb_atom_t> atoms;
    for (const char* n : names)
        atoms.push_back(atom(c, n));
    auto* list = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1 << 16), nullptr);
    const int count = list ? xcb_get_property_value_length(list) / 4 : 0;
    const auto* windows = list ? static_cast<const xcb_window_t*>(xcb_get_property_value(list)) : nullptr;
    std::vector<unsigned int> other;
    std::vector<xcb_get_property_cookie_t> title;
    for (int i = 0; i < count; ++i) {
        other.push_back(xcb_get_geometry(c, windows[i]).sequence);
        other.push_back(xcb_translate_coordinates(c, windows[i], root, 0, 0).sequence);
        other.push_back(xcb_get_window_attributes(c, windows[i]).sequence);
        title.push_back(xcb_get_property(c, 0, windows[i], atoms[0], XCB_GET_PROPERTY_TYPE_ANY, 0, 1024));
        for (std::size_t p = 1; p < atoms.size(); ++p)
            other.push_back(
                xcb_get_property(c, 0, windows[i], atoms[p], XCB_GET_PROPERTY_TYPE_ANY, 0, 1024).sequence);
    }
    xcb_flush(c);
    for (const auto cookie : title) {
        auto* r = xcb_get_property_reply(c, cookie, nullptr);
        if (r)
            out << QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)),
                                     xcb_get_property_value_length(r));
        std::free(r);
    }
    for (const unsigned int sequence : other)
        std::free(xcb_wait_for_reply(c, sequence, nullptr));
    std::free(list);
    xcb_disconnect(c);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    QWidget window;
    window.setWindowTitle("Overview floor");
    window.resize(1120, 770);
    auto* layout = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    auto* rows = new QListWidget(&window);
    layout->addWidget(search);
    layout->addWidget(rows);
    rows->addItems(titles());
    QObject::connect(search, &QLineEdit::textChanged, rows, [rows](const QString& text) {
        for (int i = 0; i < rows->count(); ++i)
            rows->item(i)->setHidden(!rows->item(i)->text().contains(text, Qt::CaseInsensitive));
    });
    window.show();
    search->setFocus();
    return app.exec();
}
