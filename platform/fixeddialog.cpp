#include "platform/fixeddialog.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return atom;
}

// The window property as bytes; empty when it is not there.
std::vector<char> Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<char> out;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 256), nullptr);
    if (r) {
        const char* data = static_cast<const char*>(xcb_get_property_value(r));
        out.assign(data, data + xcb_get_property_value_length(r));
        std::free(r);
    }
    return out;
}

// Openbox takes minimise off a window's title bar only by its window type,
// not by the Motif hints; a toolbar type ahead of the dialog type does it.
bool WindowManagerIsOpenbox(xcb_connection_t* c, xcb_window_t root)
{
    const std::vector<char> check =
        Property(c, root, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    if (check.size() < sizeof(xcb_window_t)) return false;
    xcb_window_t wm;
    std::memcpy(&wm, check.data(), sizeof wm);
    const std::vector<char> name = Property(c, wm, Atom(c, "_NET_WM_NAME"), Atom(c, "UTF8_STRING"));
    return std::string(name.begin(), name.end()) == "Openbox";
}

void SetOpenboxType(QDialog* dialog)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return; // not on X: the flags say it all
    xcb_connection_t* c = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen || !WindowManagerIsOpenbox(c, screen->root)) return;
    const xcb_atom_t types[] = {Atom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                                Atom(c, "_NET_WM_WINDOW_TYPE_DIALOG")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(dialog->winId()),
                        Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 2, types);
    xcb_flush(c);
}

// Before each showing: the size it has is the size it keeps, and the window
// type is set while the window is not yet mapped, the only time it counts.
class OnlyClose : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = static_cast<QDialog*>(watched);
            if (dialog->layout()) dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
            else dialog->setFixedSize(dialog->size());
            SetOpenboxType(dialog);
        }
        return false;
    }
};

} // namespace

void OfferOnlyClose(QDialog* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
    dialog->installEventFilter(new OnlyClose(dialog));
}

} // namespace platform
