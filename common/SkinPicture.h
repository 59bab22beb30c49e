#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The name a picture of twice the density carries next to `path`: "name@2x.ext".
QString DoubleDensityPath(const QString& path);

// The twice-as-dense variant of the picture at `path` on a high-density display, with device
// pixel ratio 2; a null image elsewhere or when there is none.
QImage DoubleDensityPicture(const QString& path);

// The skin picture at `path`; on a high-density display its twice-as-dense variant when there is
// one. The image carries its device pixel ratio, so it draws at the same logical size.
QImage SkinPicture(const QString& path);
QPixmap SkinPixmap(const QString& path);
