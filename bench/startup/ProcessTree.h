#pragma once

#include <QList>
#include <QtGlobal>

// A process and the processes it started, found through /proc.
class ProcessTree {
public:
    explicit ProcessTree(qint64 rootPid)
        : m_root(rootPid) {}

    struct Memory {
        qint64 pssKiB = 0;
        qint64 rssKiB = 0;
    };
    // Memory of every living process of the tree right now; remembers who they were.
    Memory sample();
    // Kills what is left of the tree as last sampled (the root first), if still the same
    // processes.
    void killRemaining();

private:
    struct Member {
        qint64 pid = 0;
        quint64 startTicks = 0;
    };
    QList<Member> m_members;
    const qint64 m_root;
};
