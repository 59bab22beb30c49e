#include "launcher/uLauncher.h"

#include "common/Application.h"
#include "common/HostSettings.h"
#include "common/uPublicUnit.h"
#include "game/uFormMain.h"
#include "launcher/LoginPage.h"
#include "launcher/SelfUpdate.h"
#include "launcher/StartupSteps.h"
#include "launcher/uFormBack.h"
#include "launcher/uFormLogin.h"
#include "launcher/uStartupSequence.h"
#include "platform/Folders.h"
#include "platform/Shell.h"
#include "popup/uPopupManager.h"
#include "web/InstanceSlot.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>

#include <chrono>

#include <utility>

namespace {

bool Shown(const QWidget* window) {
    return window && window->isVisible();
}

// The game window once it is open, otherwise the login window, otherwise the background; null
// when none is left.
QWidget* FrontLauncherWindow() {
    if (Shown(FormMain))
        return FormMain;
    if (Shown(FormLogin))
        return FormLogin;
    if (Shown(FormBack))
        return FormBack;
    return nullptr;
}

// Shows `text` in a box owned by the launcher window in front and returns once the player has
// dismissed it. A box whose window closes meanwhile (the game was entered) shows again over the
// next one; nothing shows once the application is ending.
void ShowLauncherMessage(const QString& text, bool error = false) {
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

QIcon LauncherIcon() {
    QIcon icon;
    for (int size : {24, 32, 48, 64, 256})
        icon.addFile(QStringLiteral(":/launcher/icon-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Windows still open when the loop ends go before the application and the web profile it owns.
void FreeWindows() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    const QList<QPointer<QWidget>> alive(windows.cbegin(), windows.cend());
    for (const QPointer<QWidget>& window : alive)
        delete window.data();
}

} // namespace

TLauncher::TLauncher() = default;

TLauncher::~TLauncher() {
    ReleasePopupManager();
}

int TLauncher::Run() {
    // A process started by an update takes over the web profile of the one it replaces, which
    // is ending.
    web::takeInstanceSlot(IsStartedByUpdate(QApplication::arguments())
                              ? std::chrono::milliseconds(10000)
                              : std::chrono::milliseconds(0));
    // The picture is decoded while the application starts its loop. The engine starts once the
    // background is on the screen, and the login window follows the login page's first answer.
    PrepareLayeredBackground(QStringLiteral("LoginBackImage"));
    QApplication::setWindowIcon(LauncherIcon());
    const int result = Application::Run([this]() -> QWidget* { return CreateMainForm(); });
    FreeWindows();
    return result;
}

TFormBack* TLauncher::CreateMainForm() {
    // Started before the picture is drawn, so it runs whether or not the picture does.
    // Announcements come from the first instance only; more would show each one several times.
    if (web::isFirstInstance())
        FPopupManager = new TPopupManager(GetIniFileName());
    FormBack = new TFormBack();
    connect(FormBack, &TFormBack::LoginWindowWanted, this, &TLauncher::PrepareLoginWindow);
    connect(FormBack, &TFormBack::EndRequested, this, &TLauncher::EndProgram);
    return FormBack;
}

TStartupSequence* TLauncher::StartupSequence() const {
    return FStartupSequence;
}

void TLauncher::ReleasePopupManager() {
    // The manager deletes itself once its thread has ended; the guarded pointer then reads null.
    if (FPopupManager)
        FPopupManager->Terminate();
    FPopupManager = nullptr;
}

void TLauncher::EndProgram() {
    ReleasePopupManager();
    Application::Terminate();
}

void TLauncher::PrepareLoginWindow() {
    TFormBack* const background = FormBack;
    if (!background)
        return;
    // The background reaches the screen first: the engine's start-up, the login page and the
    // login window with its browser take far longer. Building that window holds back the page's
    // navigation until the page's first answer.
    AfterFirstFrame({background}, [launcher = QPointer<TLauncher>(this), background] {
        if (!launcher)
            return;
        // Asked for once; the next login window shows it.
        if (!launcher->FStartedLoginPage) {
            launcher->FStartedLoginPage = new TLoginPage(background);
            connect(launcher->FStartedLoginPage, &TLoginPage::GameEntered, launcher,
                    [launcher] { launcher->FEnterGamePending = true; });
        }
        launcher->FStartedLoginPage->AfterFirstAnswer(background, [launcher, background] {
            if (launcher)
                launcher->CreateLoginWindow(background);
        });
    });
}

void TLauncher::CreateLoginWindow(TFormBack* background) {
    if (FormLogin)
        return;
    TLoginPage* const page = FStartedLoginPage;
    FStartedLoginPage = nullptr;
    // From now on the window answers the page.
    if (page)
        disconnect(page, &TLoginPage::GameEntered, this, nullptr);
    FormLogin = new TFormLogin(background, page);
    // The login window's bands show the background's picture under them, so they follow its cut.
    const auto handPicture = [login = FormLogin.data(), background] {
        login->SetBackgroundPicture(background, background->LayeredPicture());
    };
    handPicture();
    connect(background, &TFormBack::LayeredPictureChanged, FormLogin.data(), handPicture);
    connect(FormLogin, &TFormLogin::GameEntered, this, &TLauncher::OpenGameWindow);
    connect(FormLogin, &TFormLogin::BackgroundMinimizeRequested, this,
            &TLauncher::MinimizeBackground);
    connect(FormLogin, &TFormLogin::EndRequested, this, &TLauncher::EndProgram);
    if (std::exchange(FEnterGamePending, false))
        QMetaObject::invokeMethod(FormLogin, &TFormLogin::EnterGame, Qt::QueuedConnection);
    if (!std::exchange(FStartupStarted, true))
        StartStartupSequence();
    background->ShowLoginWindow(FormLogin);
}

void TLauncher::StartStartupSequence() {
    TUpdateCheck update;
    update.ExeName = platform::executablePath();
    update.LocalVersion = GetFileVersionStr();
    update.DownloadHost = HostSettings::DownloadHost();
    update.ShowMessage = [](const QString& text) { ShowLauncherMessage(text); };
    update.ReleasePopupManager = [this] { ReleasePopupManager(); };
    update.StartProcess = platform::startDetached;
    update.RejectedFile = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                          QStringLiteral("/rejected-update");
    update.EndLauncher = [this] {
        // A login window still open ends the application as its own close does.
        if (FormLogin)
            FormLogin->close();
        EndProgram();
    };
    FStartupSequence = new TStartupSequence(
        std::move(update), [](const QString& text) { ShowLauncherMessage(text, true); }, this);
    // Nothing of it is needed for the first frame of the login window and the background, and a
    // stalled download server must not keep the launcher off the screen.
    FStartupSequence->Start(FormLogin->Browser());
}

void TLauncher::OpenGameWindow() {
    if (!FormMain) {
        FormMain = new TFormMain();
        connect(FormMain, &TFormMain::EndRequested, this, &TLauncher::EndProgram);
        connect(FormMain, &TFormMain::LoggedOut, this, &TLauncher::ReturnToLogin);
    }
    FormMain->show();
    if (FormLogin)
        FormLogin->CloseForGame();
    if (FormBack)
        FormBack->hide();
}

void TLauncher::ReturnToLogin() {
    // Nothing of the old login is sent with an announcement request meanwhile.
    SetUserName({});
    SetServerId({});
    SetUserCookie({});
    // Shown first, so the application never lacks a window; its show brings the login window.
    if (FormBack)
        FormBack->show();
    if (TFormMain* const game = FormMain) {
        FormMain = nullptr;
        game->hide();
        game->deleteLater();
    }
}

void TLauncher::MinimizeBackground() {
    if (FormBack)
        FormBack->setWindowState(FormBack->windowState() | Qt::WindowMinimized);
}
