#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class ClickArea;
class QLabel;
class QTimer;
class QWebEngineLoadingInfo;
class QWebEngineView;

// Top-left corner that puts a window of `size` flush into the bottom-right corner of
// `workArea`.
QPoint PopupCornerPosition(const QRect& workArea, const QSize& size);

// The announcement window: loads its page out of sight, comes into the bottom-right corner of
// the work area once the page has loaded, and hides on its close mark, its timer or a load
// error. Only its creator destroys it.
class TFormWebPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultAutoCloseMs = 120000;

    explicit TFormWebPopup(QWidget* parent = nullptr);
    ~TFormWebPopup() override;

    // `AWidth` and `AHeight` are the feed's wishes; the window keeps its own size.
    void InitPopupParam(const QString& APopupUrl, qint32 APopupId, qint32 ADelay, qint32 AWidth,
                        qint32 AHeight);

private:
    void FormCreate();
    void imgCloseClick();
    void embdwbCommentLoadingChanged(const QWebEngineLoadingInfo& info);
    void embdwbCommentNavigateComplete2();
    void embdwbCommentNavigateError();
    void tmrAutoCloseTimer();
    bool PlacePopup(bool offScreen);

    qint32 FPopupId = 0;
    QString FIniFileName;
    bool FIsShowedWindow = false;

    QWidget* pnl1 = nullptr;
    QLabel* imgBack = nullptr;
    ClickArea* imgClose = nullptr;
    QWebEngineView* embdwbComment = nullptr;
    QTimer* tmrAutoClose = nullptr;
};
