/*
 * Registers the viewer's two compiled-in resource collections with Qt's resource system.
 */
#include "core/Resources.h"

#include <QtGlobal>

void initKor910Resources() {
    Q_INIT_RESOURCE(kor910);
    Q_INIT_RESOURCE(kor910_translations);
}
