/*
 * Picks an installed family for a requested face and builds a QFont around it. Resolve takes the
 * family from InstalledFamily and the style hint from IsMonospaceFace; InstalledFamily chooses its
 * fallback by that same test, so a substituted family and its hint agree.
 */
#include "platform/FontResolver.h"

#include <QFontDatabase>
#include <QHash>

namespace {

QString InstalledFamily(const std::string& face, unsigned pitchAndFamily) {
    static QHash<QString, QString> cache;
    QString requested = QString::fromStdString(face);
    // The separator keeps face and number apart: without it "A1" with 2 and "A" with 12 would
    // share a key.
    QString key = requested + QChar(u'\x1') + QString::number(pitchAndFamily);
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return found.value();
    }
    QString family;
    if (!requested.isEmpty() && QFontDatabase::hasFamily(requested)) {
        family = requested;
    } else if (FontResolver::IsMonospaceFace(face, pitchAndFamily)) {
        family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    } else {
        family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    cache.insert(key, family);
    return family;
}

}  // namespace

bool FontResolver::IsMonospaceFace(const std::string& face, unsigned pitchAndFamily) {
    // Each field is compared whole, since FF_SWISS (0x20) shares a bit with FF_MODERN (0x30); 0x22
    // matches neither test and goes on to the name.
    if ((pitchAndFamily & 0x03) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN) {
        return true;
    }
    QString name = QString::fromStdString(face);
    return name.startsWith("Courier", Qt::CaseInsensitive) ||
           name.contains("Mono", Qt::CaseInsensitive) ||
           name.startsWith("Consolas", Qt::CaseInsensitive);
}

QFont FontResolver::Resolve(const std::string& face, double pointSize, unsigned pitchAndFamily) {
    QFont font(InstalledFamily(face, pitchAndFamily));
    font.setStyleHint(IsMonospaceFace(face, pitchAndFamily) ? QFont::TypeWriter : QFont::SansSerif);
    if (pointSize > 0) {
        font.setPointSizeF(pointSize);
    }
    return font;
}
