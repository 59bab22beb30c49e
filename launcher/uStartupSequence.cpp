#include "launcher/uStartupSequence.h"

#include "common/Application.h"
#include "launcher/Installation.h"
#include "launcher/StartupSteps.h"
#include "platform/Folders.h"
#include "platform/Fpu.h"
#include "web/InstanceSlot.h"
#include "web/WebView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWebEngineView>

#include <exception>
#include <utility>

TStartupSequence::TStartupSequence(TUpdateCheck update,
                                   std::function<void(const QString&)> showError, QObject* parent)
    : QObject(parent)
    , FUpdate(std::move(update))
    , FShowError(std::move(showError)) {}

TStartupSequence::~TStartupSequence() {
    // A copy under way is finished rather than cut: the target is replaced only once whole.
    if (FWorker)
        FWorker->wait();
}

void TStartupSequence::Start(QWebEngineView* browser, const TStartupTiming& timing) {
    // The work competes with the login page, which loads and is drawn on this thread: it waits
    // until the loaded page is on the screen. A browser gone has nothing left to show.
    if (!browser)
        return Begin();
    connect(browser, &QObject::destroyed, this, &TStartupSequence::Begin, Qt::QueuedConnection);
    const auto afterPageDrawn = [this, browser = QPointer<QWebEngineView>(browser), timing] {
        if (!browser)
            return Begin();
        QWidget* const surface = browser->focusProxy() ? browser->focusProxy() : browser.data();
        AfterDrawingSettles(this, surface, timing.PageSettledMs, timing.PageDrawWaitMs,
                            [this] { Begin(); });
    };
    auto* const page = qobject_cast<web::WebPage*>(browser->page());
    if (!page || page->hasFinishedALoad())
        return afterPageDrawn();
    WhenSignalledOrAfter(page, &QWebEnginePage::loadFinished, timing.PageLoadWaitMs, afterPageDrawn,
                         this);
}

void TStartupSequence::Begin() {
    if (std::exchange(FBegun, true))
        return;
    OnWorker([] { CreateShortCuts(InstallCopy(platform::executablePath())); },
             &TStartupSequence::CheckUpdate);
}

void TStartupSequence::OnWorker(std::function<void()> work, void (TStartupSequence::*next)()) {
    if (FWorker)
        FWorker->wait();
    FWorker.reset(QThread::create(std::move(work)));
    connect(FWorker.get(), &QThread::finished, this, next, Qt::QueuedConnection);
    FWorker->start();
}

void TStartupSequence::CheckUpdate() {
    // Nothing is fetched for a launcher that is ending.
    if (Application::Terminated())
        return Finish();
    // A later instance leaves the update to the first, which ends only itself to update. The
    // requests wait in a local event loop that keeps dispatching window events, so the game may
    // be entered, or a window closed, in the middle of them.
    try {
        if (web::isFirstInstance() && EndsCreationSequence(CheckForUpdate(FUpdate)))
            return Finish();
    } catch (const std::exception& error) {
        FShowError(QString::fromUtf8(error.what()));
        return Finish();
    }
    OnWorker([] { CompleteUpdate(QCoreApplication::arguments(), platform::executablePath()); },
             &TStartupSequence::CompleteStartup);
}

void TStartupSequence::CompleteStartup() {
    // Loading the browser set the floating-point control word back; mask all exceptions.
    platform::setFpuControlWord(platform::BrowserFpuControlWord);
    Finish();
}

void TStartupSequence::Finish() {
    emit Finished();
    deleteLater();
}
