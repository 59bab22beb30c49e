// The floor the launcher's start-up is measured against: one web view showing one page.
// With --persistent-profile it keeps cookies and cache on disk as the launcher's browsers do,
// which shows what that storage alone costs; with --maximised it fills the work area as the game
// window does.
#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return 2;
    QWebEngineView view;
    if (arguments.contains(QStringLiteral("--persistent-profile"))) {
        auto* profile = new QWebEngineProfile(QStringLiteral("floor"), &app);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        view.setPage(new QWebEnginePage(profile, &view));
    }
    view.resize(665, 370);
    view.load(QUrl(arguments.last()));
    if (arguments.contains(QStringLiteral("--maximised")))
        view.showMaximized();
    else
        view.show();
    return QApplication::exec();
}
