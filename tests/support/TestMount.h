#pragma once

#include <QString>

#include <memory>

// A file system mounted over a folder for one test: a small tmpfs (a disk that fills up) or a
// read-only bind mount. Unmounted when destroyed. Mounting needs root; where it fails, the
// factory returns null with the reason, for the test to skip with.
class TestMount {
public:
    ~TestMount();
    TestMount(const TestMount&) = delete;
    TestMount& operator=(const TestMount&) = delete;

    static std::unique_ptr<TestMount> smallDisk(const QString& folder, qint64 bytes, QString* why);
    static std::unique_ptr<TestMount> readOnly(const QString& folder, QString* why);

    // Takes the free space with a filler file until at most `leaveBytes` remain free; 0 fills
    // the disk. False when the disk cannot be filled that far.
    bool fill(qint64 leaveBytes);
    qint64 freeBytes() const;

private:
    explicit TestMount(const QString& folder);

    QString m_folder;
};
