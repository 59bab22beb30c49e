/*
 * Points HOME, the XDG folders and TMPDIR into a temporary folder, recording each prior value so
 * the destructor can put them back.
 */
#include "tests/support/TestHome.h"

#include <QDir>

TestHome::TestHome() {
    const QString tmp = file(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    set("HOME", path());
    set("XDG_CONFIG_HOME", config());
    set("XDG_DATA_HOME", data());
    set("XDG_CACHE_HOME", file(QStringLiteral(".cache")));
    set("XDG_DESKTOP_DIR", desktop());
    set("TMPDIR", tmp);
}

TestHome::~TestHome() {
    // Restores in reverse order, so that if a name was set twice its earliest saved value is the
    // one left.
    for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
        if (it->second.isNull())
            qunsetenv(it->first.constData());
        else
            qputenv(it->first.constData(), it->second);
    }
}

QString TestHome::file(const QString& relative) const {
    return m_dir.filePath(relative);
}

void TestHome::set(const char* name, const QString& value) {
    // A null array records that the variable was unset, which is kept apart from a variable set to
    // an empty value.
    m_saved.append(
        {QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
    qputenv(name, value.toUtf8());
}
