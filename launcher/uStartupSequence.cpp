#include "launcher/uStartupSequence.h"

#include "common/Application.h"
#include "common/HostSettings.h"
#include "game/uFormMain.h"
#include "launcher/StartupSteps.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "platform/Folders.h"
#include "platform/Fpu.h"
#include "platform/InstanceSlot.h"
#include "platform/Shell.h"
#include "platform/WebView.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <QWebEngineView>

#include <exception>
#include <utility>

namespace {

QPointer<TStartupSequence> running;

bool Shown(const QWidget* window) {
    return window && window->isVisible();
}

// The running launcher's values and effects.
TUpdateCheck LauncherUpdateCheck() {
    TUpdateCheck check;
    check.ExeName = platform::executablePath();
    check.LocalVersion = GetFileVersionStr();
    check.DownloadHost = HostSettings::DownloadHost();
    check.ShowMessage = [](const QString& text) { ShowLauncherMessage(text); };
    check.ReleasePopupManager = [] {
        if (FormBack)
            FormBack->ReleasePopupManager();
    };
    check.StartProcess = platform::startDetached;
    check.RejectedFile = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                         QStringLiteral("/rejected-update");
    check.EndLauncher = [] {
        // A login window still open ends the application as its own close does.
        if (FormLogin)
            FormLogin->close();
        if (FormBack)
            FormBack->ReleasePopupManager();
        Application::Terminate();
    };
    return check;
}

} // namespace

QWidget* FrontLauncherWindow() {
    if (Shown(FormMain))
        return FormMain;
    if (Shown(FormLogin))
        return FormLogin;
    if (Shown(FormBack))
        return FormBack;
    return nullptr;
}

void ShowLauncherMessage(const QString& text, bool error) {
    while (!Application::Terminated()) {
        // Owned by its window, so it goes when that window is freed: then it is asked again over
        // the window in front by then.
        QPointer<QMessageBox> box =
            new QMessageBox(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                            Application::Title(), text, QMessageBox::Ok, FrontLauncherWindow());
        box->exec();
        if (box) {
            delete box.data();
            return;
        }
    }
}

TStartupSequence::TStartupSequence()
    : QObject(QCoreApplication::instance()) {}

TStartupSequence::~TStartupSequence() {
    // A copy under way is finished rather than cut: the target is replaced only once whole.
    if (FWorker)
        FWorker->wait();
}

void TStartupSequence::Start(QWebEngineView* browser, const TStartupTiming& timing) {
    if (running)
        return;
    running = new TStartupSequence();
    running->WaitForLoginPage(browser, timing);
}

TStartupSequence* TStartupSequence::Running() {
    return running;
}

void TStartupSequence::WaitForLoginPage(QWebEngineView* browser, const TStartupTiming& timing) {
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
    auto* const page = qobject_cast<platform::WebPage*>(browser->page());
    if (!page || page->hasFinishedALoad())
        return afterPageDrawn();
    WhenSignalledOrAfter(page, &QWebEnginePage::loadFinished, timing.PageLoadWaitMs, afterPageDrawn,
                         this);
}

void TStartupSequence::Begin() {
    if (std::exchange(FBegun, true))
        return;
    OnWorker([] { TFormLogin::CreateShortCuts(InstallCopy(platform::executablePath())); },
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
        if (platform::isFirstInstance() &&
            EndsCreationSequence(CheckForUpdate(LauncherUpdateCheck())))
            return Finish();
    } catch (const std::exception& error) {
        ShowLauncherMessage(QString::fromUtf8(error.what()), true);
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
    running = nullptr;
    emit Finished();
    deleteLater();
}
