/*
 * Each child with a controlId property is stored under that id; a repeated id keeps the last child
 * found.
 */
#include "controls/control_map.h"

#include <QVariant>

void CControlMap::collect(const QWidget* window) {
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const QVariant id = widget->property("controlId");
        if (id.isValid()) by_id_[id.toInt()] = widget;
    }
}
