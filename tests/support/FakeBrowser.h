#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

// Stands in for the player's web browser: an executable `xdg-open`, first on PATH and named by
// BROWSER too, that appends each address it is given to a log. The system's desktop services
// start it as they would the real one, as a process of its own. Make it before this process
// first opens an address (Qt keeps the browser it found). PATH and BROWSER come back afterwards.
class FakeBrowser {
public:
    FakeBrowser();
    ~FakeBrowser();
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    bool isValid() const { return m_valid; }
    // The addresses it was given so far, in the order they were written.
    QStringList opened() const;

private:
    void set(const char* name, const QByteArray& value);

    QTemporaryDir m_dir;
    bool m_valid = false;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};
