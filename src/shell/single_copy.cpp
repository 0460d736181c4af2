#include "shell/single_copy.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

namespace qinghe {
namespace {

constexpr int kAnswerMs = 2000;

// The same folder by whatever path it is named, for this user only: socket names
// live in one namespace per machine.
QString socket_name_for(const QString& folder) {
    const QString canonical = QDir(folder).canonicalPath();
    const QByteArray key = (canonical + QLatin1Char('\n') + QString::number(::getuid())).toUtf8();
    return QStringLiteral("qinghe-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(24));
}

}  // namespace

SingleCopy::SingleCopy(const QString& folder) : folder_(folder), socket_name_(socket_name_for(folder)) {
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_.nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            emit woken();
            peer->disconnectFromServer();
        }
    });
}

SingleCopy::~SingleCopy() { release(); }

QString SingleCopy::lock_file_name() { return QStringLiteral(".qinghe.lock"); }

SingleCopy::Claim SingleCopy::claim() {
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(lock_file_name()));
    // The lock is held for the whole run; a lock file of a process that is gone is
    // taken over at once.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        // A socket file left by a killed copy would refuse the listen.
        QLocalServer::removeServer(socket_name_);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        server_.listen(socket_name_);
        return Claim::Ours;
    }
    lock_.reset();
    return wake_other() ? Claim::OtherWoken : Claim::OtherSilent;
}

void SingleCopy::release() {
    server_.close();
    if (lock_) lock_->unlock();
    lock_.reset();
}

bool SingleCopy::wake_other() const {
    QLocalSocket socket;
    socket.connectToServer(socket_name_);
    if (!socket.waitForConnected(kAnswerMs)) return false;
    // The first copy's socket took the connection: it comes to the front as soon as
    // its event loop sees it.
    socket.write("front\n");
    return socket.waitForBytesWritten(kAnswerMs) || socket.bytesToWrite() == 0;
}

}  // namespace qinghe
