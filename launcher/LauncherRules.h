#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

// Constant alpha 0..255 for an opacity in per cent: outside 0..100 counts as 100; the exact
// product percent × 2.55 rounded half to even (50 -> 128, 30 -> 76).
int LayeredConstantAlpha(int percent);

// Top-left corner of a window of `size` centred in `workArea`, then moved into it; where it is
// larger than the work area its top and left edges stay inside, so nothing is above the top.
QPoint CentredInWorkArea(QSize size, const QRect& workArea);

// The part of `picture` that takes presses, in logical pixels: every pixel that is not fully
// transparent. A logical pixel of a denser picture (device pixel ratio 2) counts when any of
// its device pixels does.
QRegion OpaqueRegion(const QImage& picture);

// `picture` cut at half alpha for a screen without a compositor, where partly transparent
// pixels would show black: each logical pixel whose average alpha is at least half becomes
// fully opaque in its own colour, every other one fully transparent. Keeps the pixel ratio.
QImage HardEdged(const QImage& picture);

// `picture` with every pure black pixel made fully transparent: the login window's key colour.
QImage WithBlackKeyedOut(const QImage& picture);

enum class ResizeZone { None, Right, Bottom, BottomRight };

// Which resize zone of `window` the cursor is in, both given in the same coordinates (the login
// window passes its own): a 6 x 6 square at the bottom-right corner, else a 4-pixel band along
// the right edge, else one along the bottom.
ResizeZone ResizeZoneAt(QPoint cursor, const QRect& window);

// The three zones of a window of `size`, in its own coordinates.
QRegion ResizeZonesRegion(QSize size);

// A navigation to an address holding "wd_entergame=1" (exact case, anywhere) enters the game
// when the address is a web address on one of the operator's `sites` (OperatorSites::IsOn).
bool IsEnterGameUrl(const QUrl& url, const QList<QUrl>& sites);

struct InputField {
    QString type;
    QString name;
    QString value;
};

// The account name of a login form: the value of the first text or hidden input named
// username (ASCII letters in any case) whose value is not empty; empty when there is none.
QString AccountNameFromInputs(const QList<InputField>& inputs);

// What a completed login page tells: the address of the document read, its cookie text and the
// inputs that may hold the account name.
struct LoginDocument {
    QUrl address;
    QString cookie;
    QList<InputField> accountInputs;
};

// A page script giving the LoginDocument of the page's top-level document. Of the form it
// reads only the text and hidden inputs named username (ASCII letters in any case): no other
// field's value, a password least of all, leaves the page.
QString LoginDocumentScript();
// The script's result; nothing when it is not one (the page went away meanwhile).
std::optional<LoginDocument> LoginDocumentFromScript(const QVariant& result);
