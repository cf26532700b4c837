/*
 * Converts the program's code page 1252 texts, system-encoded paths, 0x00BBGGRR colours and
 * window-system filter lists to their Qt forms and back; texts pass through UTF-8 on the way.
 */
#include "app/QtConvert.h"

#include <QFile>

#include "base/CodePage.h"
#include "form/Control.h"

namespace varnisk {

QString fromCp1252(std::string_view bytes) { return QString::fromStdString(cp1252ToUtf8(bytes)); }

std::string toCp1252(const QString& text) { return utf8ToCp1252(text.toStdString()); }

QString fromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

std::string toPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QColor toQColor(std::uint32_t windowsColour) {
    std::uint32_t c = resolveColour(windowsColour);
    // After resolveColour, the low byte is red, then green, then blue: 0x00FF8000 gives red 0x00,
    // green 0x80, blue 0xFF.
    return QColor(static_cast<int>(c & 0xFFu), static_cast<int>((c >> 8) & 0xFFu),
                  static_cast<int>((c >> 16) & 0xFFu));
}

std::uint32_t fromQColor(const QColor& colour) {
    // toRgb first, so a colour held as HSV or CMYK still yields RGB components; alpha is dropped.
    QColor rgb = colour.toRgb();
    return static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8) |
           (static_cast<std::uint32_t>(rgb.blue()) << 16);
}

QStringList toNameFilters(std::string_view windowsFilter) {
    QStringList parts = fromCp1252(windowsFilter).split(QLatin1Char('|'));
    QStringList filters;
    // Parts pair as description then patterns; "A|*.a|B" has three parts and makes one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // "*.car; *.cam;" becomes "(*.car *.cam)": empty pieces skipped, the rest trimmed.
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        const QString shown = QStringLiteral("(") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        // A description that already ends with its patterns ("Camset file
        // (*.cam)") is not given them twice.
        const QString description = parts[i].trimmed();
        filters << (description.endsWith(shown) ? description : description + QLatin1Char(' ') + shown);
    }
    return filters;
}

QString toQtFilter(std::string_view windowsFilter) { return toNameFilters(windowsFilter).join(QStringLiteral(";;")); }

}  // namespace varnisk
