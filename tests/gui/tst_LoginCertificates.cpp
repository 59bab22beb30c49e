#include "launcher/uFormLogin.h"
#include "tests/support/LauncherLayout.h"
#include "tests/support/LauncherWindows.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/PageScript.h"
#include "tests/support/Simulator.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestHome.h"

#include <QLabel>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <memory>

namespace {

const QString Refused = QStringLiteral("无法安全连接到游戏服务器：");

// The login window's own message, when it shows one.
QString CoverMessage() {
    if (!FormLogin)
        return {};
    const auto labels = FormLogin->findChildren<QLabel*>();
    const auto shown = std::find_if(labels.cbegin(), labels.cend(), [](const QLabel* label) {
        return label->isVisible() && label->text().startsWith(QStringLiteral("无法"));
    });
    return shown == labels.cend() ? QString() : (*shown)->text();
}

QStringList Tls(const TestCertificates::Server& server) {
    return QStringList{QStringLiteral("--tls-cert"), server.cert, QStringLiteral("--tls-key"),
                       server.key} +
           NoUpdate;
}

} // namespace

// The login window over HTTPS with a certificate the system must refuse: the launcher's own
// message names why, nothing reaches the site, and the page comes once the site's certificate
// is good.
class tst_LoginCertificates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedCertificateIsNamedAndRetried_data();
    void refusedCertificateIsNamedAndRetried();

private:
    TestCertificates m_certificates;
    // One home for the whole run: the web engine reads its certificate store once.
    std::unique_ptr<TestHome> m_home;
};

void tst_LoginCertificates::initTestCase() {
    QString why;
    QVERIFY2(m_certificates.make(&why), qPrintable(why));
    // The update check's client reads the system's store, which then holds the authority.
    if (!m_certificates.trustForSystemInThisProcess(&why))
        QSKIP(qPrintable(QStringLiteral("no certificate store of this test's own: ") + why));
    m_home = std::make_unique<TestHome>();
    QVERIFY2(m_certificates.trustForWebEngine(m_home->path(), &why), qPrintable(why));
}

void tst_LoginCertificates::refusedCertificateIsNamedAndRetried_data() {
    QTest::addColumn<QString>("cert");
    QTest::addColumn<QString>("cause");
    QTest::newRow("untrusted authority")
        << m_certificates.untrusted().cert << QStringLiteral("证书不受信任");
    QTest::newRow("another host's")
        << m_certificates.otherHost().cert << QStringLiteral("证书不属于该网站");
    QTest::newRow("expired") << m_certificates.expired().cert
                             << QStringLiteral("证书已过期或尚未生效");
}

void tst_LoginCertificates::refusedCertificateIsNamedAndRetried() {
    QFETCH(QString, cert);
    QFETCH(QString, cause);
    Simulator sim;
    QVERIFY2(sim.start(Tls({cert, m_certificates.good().key})), qPrintable(sim.errorString()));
    sim.pointHostsHere();

    // The update check meets the same certificate and says so.
    const auto box = AnswerNextMessageBox(QMessageBox::Ok, {}, 60000);
    QVERIFY(ShowLauncher());
    QWebEngineView* browser = LoginBrowser(FormLogin);
    QVERIFY(browser);
    QTRY_COMPARE_WITH_TIMEOUT(CoverMessage(), Refused + cause, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(box->seen, 60000);
    QVERIFY2(box->text.contains(cause), qPrintable(box->text));
    QTRY_VERIFY_WITH_TIMEOUT(sim.errorOutput().contains(QStringLiteral("TLS handshake failed")),
                             10000);
    QVERIFY(sim.requests().isEmpty());

    // The site's certificate is good again: the window asks again by itself.
    QVERIFY2(sim.start(Tls(m_certificates.good()), 10000, sim.port()),
             qPrintable(sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!sim.requests(QStringLiteral("/gameQuell/")).isEmpty(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(CoverMessage().isEmpty() && !browser->page()->isLoading(), 20000);
    QCOMPARE(
        EvaluateScript(browser, QStringLiteral("document.getElementsByName('username').length"))
            .toInt(),
        1);
    QVERIFY(CloseLauncher());
}

QTEST_MAIN(tst_LoginCertificates)
#include "tst_LoginCertificates.moc"
