#include "viewer/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "common/ext_registry.h"

namespace velview::viewer {

bool RestorePlacement(QWidget* window, const char* section) {
    TExtRegistry store(section);
    const auto p = store.LoadWindowPlacement(section, true);
    if (!p || !p->hasBounds || p->width <= 0 || p->height <= 0) return false;
    const QRect r(p->left, p->top, p->width, p->height);
    // A screen that is gone (another monitor, another resolution) would hide the window.
    bool visible = false;
    for (const QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(r)) visible = true;
    if (!visible) return false;
    window->setGeometry(r);
    if (p->windowState == 2) window->setWindowState(Qt::WindowMaximized);
    return true;
}

void SavePlacement(const QWidget* window, const char* section) {
    TExtRegistry store(section);
    WindowPlacement p;
    p.windowState = window->isMaximized() ? 2 : 0;
    const QRect g = window->normalGeometry().isValid() ? window->normalGeometry() : window->geometry();
    p.hasBounds = true;
    p.boundsAreNormal = true;
    p.left = g.left();
    p.top = g.top();
    p.width = g.width();
    p.height = g.height();
    store.SaveWindowPlacement(section, p, true);
}

}  // namespace velview::viewer
