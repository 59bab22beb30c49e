#include "common/Application.h"
#include "common/ClickArea.h"
#include "game/uFormMain.h"
#include "tests/support/MessageBoxes.h"
#include "tests/support/TestHome.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QWindow>

// The launcher's texts on a desktop whose only fonts are those the package depends on: every
// character is drawn with a glyph of a font, none as the empty box of a missing one.

namespace {

// The folders holding the font files of the packages the package depends on for its fonts.
QStringList packageFontFolders() {
    QStringList folders;
    const QStringList packages =
        QString::fromLatin1(QUELL_PACKAGE_FONTS).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& package : packages) {
        QProcess dpkg;
        dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), package});
        dpkg.waitForFinished(30000);
        for (const QString& file : QString::fromUtf8(dpkg.readAllStandardOutput()).split(u'\n')) {
            if (file.endsWith(QLatin1String(".ttf")) || file.endsWith(QLatin1String(".ttc")) ||
                file.endsWith(QLatin1String(".otf")))
                folders << file.left(file.lastIndexOf(QLatin1Char('/')));
        }
    }
    folders.removeDuplicates();
    return folders;
}

// A fontconfig setup in `folder` that knows only `fontFolders`; its path.
QString onlyTheseFonts(const QString& folder, const QStringList& fontFolders) {
    QByteArray conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig>\n";
    for (const QString& fonts : fontFolders)
        conf += "  <dir>" + fonts.toUtf8() + "</dir>\n";
    conf += "  <cachedir>" + folder.toUtf8() + "/cache</cachedir>\n</fontconfig>\n";
    const QString path = folder + QStringLiteral("/fonts.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size())
        return {};
    return path;
}

// What drawing `text` in `font` shows: one glyph a character, each a real one of a font file
// (glyph 0 is the font's missing-glyph box). Empty when all are drawn; otherwise what went wrong.
QString undrawn(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    QStringList missing;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> indexes = run.glyphIndexes();
        glyphs += int(indexes.size());
        // Without any font, Qt draws every character as a box of its own, with no font file (and
        // so no character map) behind it.
        if (!run.rawFont().isValid() || run.rawFont().fontTable("cmap").isEmpty())
            missing << QStringLiteral("no font");
        else if (indexes.contains(0u))
            missing << run.rawFont().familyName();
    }
    if (glyphs != text.size())
        return QStringLiteral("\"%1\": %2 glyphs for %3 characters")
            .arg(text)
            .arg(glyphs)
            .arg(text.size());
    if (!missing.isEmpty())
        return QStringLiteral("\"%1\": empty boxes in %2").arg(text, missing.join(u','));
    return {};
}

} // namespace

class tst_PackageFonts : public QObject {
    Q_OBJECT
private slots:
    void closeConfirmationIsDrawn();
    void titleIsDrawn();

private:
    TestHome m_home;
};

void tst_PackageFonts::closeConfirmationIsDrawn() {
    TFormMain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList problems;
    const auto box = AnswerNextMessageBox(QMessageBox::Cancel, [&](QMessageBox* shown) {
        const auto* label = shown->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        problems << (label ? undrawn(label->text(), label->font()) : QStringLiteral("no label"));
        for (const QAbstractButton* button : shown->buttons())
            problems << undrawn(button->text().remove(u'&'), button->font());
    });
    // The close button at the title bar's right end, clicked through the window.
    const QPoint close = window.imgClose->mapTo(&window, window.imgClose->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, close);
    QTRY_VERIFY(box->seen);
    QCOMPARE(box->text, QStringLiteral("确定要关闭客户端吗？"));
    problems.removeAll(QString());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void tst_PackageFonts::titleIsDrawn() {
    TFormMain window;
    window.Label1->setText(QStringLiteral("Ardenfall - 12区 风暴要塞"));
    const QString problem = undrawn(window.Label1->text(), window.Label1->font());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

int main(int argc, char** argv) {
    QTemporaryDir fontconfig;
    const QString conf = onlyTheseFonts(fontconfig.path(), packageFontFolders());
    if (conf.isEmpty())
        return 1;
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
    QApplication app(argc, argv);
    QApplication::setApplicationName(Application::Title());
    tst_PackageFonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_PackageFonts.moc"
