#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

// A fresh HOME with its own XDG folders and temporary folder for the life of the object.
// Processes started meanwhile inherit it; the previous environment comes back afterwards.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path(); }
    // Path of `relative` inside the home.
    QString file(const QString& relative) const;
    QString desktop() const { return file(QStringLiteral("Desktop")); }
    QString config() const { return file(QStringLiteral(".config")); }
    QString data() const { return file(QStringLiteral(".local/share")); }
    QString temp() const { return file(QStringLiteral("tmp")); }

private:
    void set(const char* name, const QString& value);

    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};
