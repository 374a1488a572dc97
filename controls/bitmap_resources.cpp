#include "controls/bitmap_resources.h"

#include <QString>

// The picture resources are compiled into this static library; a static library's
// resource registration is only kept when something calls it.
static void register_pictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(pictures);
        return true;
    }();
    (void)registered;
}

QImage load_bitmap(int id) {
    register_pictures();
    return QImage(QString(":/bitmaps/%1.png").arg(id));
}
