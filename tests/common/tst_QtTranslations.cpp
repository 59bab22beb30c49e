/*
 * Checks that InstallQtTranslations makes QMessageBox's standard Ok and Cancel buttons use a
 * locale's translation. main sets LANG before QApplication is built, so QLocale::system() in the
 * first row is Chinese. Each row installs a translator, reads the two button texts, then removes
 * and deletes the translator so the next row starts without it.
 */
#include "common/QtTranslations.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

class tst_QtTranslations : public QObject {
    Q_OBJECT
private slots:
    void messageBoxButtonsSpeakTheSystemsLanguage_data();
    void messageBoxButtonsSpeakTheSystemsLanguage();
};

void tst_QtTranslations::messageBoxButtonsSpeakTheSystemsLanguage_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    // This run's desktop is set to zh_CN.UTF-8 (main).
    QTest::newRow("the system's, Chinese")
        << QLocale::system() << QStringLiteral("确定") << QStringLiteral("取消");
    QTest::newRow("traditional Chinese")
        << QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan)
        << QStringLiteral("確定") << QStringLiteral("取消");
    // The control: English keeps Qt's own texts.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << QStringLiteral("OK") << QStringLiteral("Cancel");
}

void tst_QtTranslations::messageBoxButtonsSpeakTheSystemsLanguage() {
    QFETCH(QLocale, locale);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
    QTranslator* const translator = InstallQtTranslations(locale);
    QMessageBox box(QMessageBox::Question, QStringLiteral("关闭窗口"),
                    QStringLiteral("确定要关闭客户端吗？"), QMessageBox::Ok | QMessageBox::Cancel);
    // Mnemonic ampersands are stripped, so "&OK" compares as "OK".
    QCOMPARE(box.button(QMessageBox::Ok)->text().remove(u'&'), ok);
    QCOMPARE(box.button(QMessageBox::Cancel)->text().remove(u'&'), cancel);
    // The result may be null, so only removal is guarded; deleting a null pointer does nothing.
    if (translator)
        QCoreApplication::removeTranslator(translator);
    delete translator;
}

int main(int argc, char** argv) {
    // These variables can take precedence over LANG, so they are cleared before LANG is set.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qunsetenv("LANGUAGE");
    qputenv("LANG", "zh_CN.UTF-8");
    QApplication app(argc, argv);
    tst_QtTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QtTranslations.moc"
