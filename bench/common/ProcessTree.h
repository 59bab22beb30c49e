#pragma once

#include <QList>
#include <QtGlobal>

// A process and the processes it started, found through /proc.
class ProcessTree {
public:
    explicit ProcessTree(qint64 rootPid)
        : m_root(rootPid) {}

    // Resident memory of every living process of the tree right now, summed (a page shared
    // by two of them counts twice); remembers who they were. Unlike proportional or private
    // sizes, this does not change with what other programs on the machine map.
    qint64 sampleResidentKiB();
    // What the tree's living processes hold and have used right now; remembers who they were.
    struct Usage {
        qint64 residentKiB = 0;     // summed as above
        qint64 proportionalKiB = 0; // PSS: each shared page split between its users
        qint64 cpuMs = 0;           // user and system time since each process started
        int processes = 0;
    };
    Usage sample();
    // Kills what is left of the tree as last sampled (the root first), if still the same
    // processes.
    void killRemaining();
    // Whether every process of the tree as last sampled has ended within `timeoutMs`.
    bool waitUntilEnded(int timeoutMs) const;

private:
    struct Member {
        qint64 pid = 0;
        quint64 startTicks = 0;
    };
    QList<Member> m_members;
    const qint64 m_root;
};
