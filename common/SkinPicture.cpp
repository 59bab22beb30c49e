/*
 * Picks a skin picture by display density: where the ratio is above 1 it tries the "@2x" file
 * beside the path, and in every other case, or when that read fails, it loads the path itself.
 */
#include "common/SkinPicture.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

QString DoubleDensityPath(const QString& path) {
    const QString suffix = QFileInfo(path).completeSuffix();
    if (suffix.isEmpty())
        return path + QStringLiteral("@2x");
    return path.left(path.size() - suffix.size() - 1) + QStringLiteral("@2x.") + suffix;
}

QImage DoubleDensityPicture(const QString& path) {
    // Without a GUI application there is no ratio to ask, so no dense variant is tried.
    if (!qGuiApp || qGuiApp->devicePixelRatio() <= 1.0)
        return {};
    // The reader sets the ratio 2 from the "@2x" in the name.
    return QImageReader(DoubleDensityPath(path)).read();
}

QImage SkinPicture(const QString& path) {
    const QImage dense = DoubleDensityPicture(path);
    return dense.isNull() ? QImage(path) : dense;
}

QPixmap SkinPixmap(const QString& path) {
    return QPixmap::fromImage(SkinPicture(path));
}
