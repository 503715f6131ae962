/*
 * Loads icons once per id and keeps them in a map that owns them, so repeated calls with one id
 * give the same pointer.
 */
#include "platform/IconHandle.h"

#include <QFile>
#include <QIcon>
#include <map>
#include <memory>

struct IconHandle {
    QIcon icon;
};

HICON LoadIconResource(int id) {
    static const bool resourcesReady = [] {
        // Resources linked in from a static library are not registered by themselves, so this runs
        // once before the first lookup.
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)resourcesReady;
    static std::map<int, std::unique_ptr<IconHandle>> loaded;
    auto found = loaded.find(id);
    if (found != loaded.end()) {
        return found->second.get();
    }
    QString path = QString(":/icons/%1.png").arg(id);
    if (!QFile::exists(path)) {
        return nullptr;
    }
    auto handle = std::make_unique<IconHandle>();
    handle->icon = QIcon(path);
    HICON result = handle.get();
    loaded.emplace(id, std::move(handle));
    return result;
}

const QIcon& IconImage(HICON icon) {
    static const QIcon none;
    return icon != nullptr ? icon->icon : none;
}
