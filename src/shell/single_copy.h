#pragma once
// One copy of the program per data folder, for one user on one machine: a second copy
// started on the same folder would let the desk check one student in twice, once in
// each window. The first copy holds a lock file in the folder and listens on a local
// socket named after the folder; a second copy finds the lock, asks the first to come
// to the front, and ends. A lock left by a copy that was killed belongs to no running
// process and does not count.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace qinghe {

class SingleCopy : public QObject {
    Q_OBJECT
public:
    explicit SingleCopy(const QString& folder);
    ~SingleCopy() override;

    enum class Claim {
        Ours,        // no other copy works in the folder: this one does now
        OtherWoken,  // another copy does, and was asked to come to the front
        OtherSilent, // another copy holds the folder but did not answer
    };
    Claim claim();
    // Gives the folder up (the lock file goes), as at the end of the process.
    void release();

    // The lock file's name in the folder.
    static QString lock_file_name();

signals:
    // Another copy started on the folder: this one should come to the front.
    void woken();

private:
    bool wake_other() const;

    QString folder_;
    QString socket_name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

}  // namespace qinghe
