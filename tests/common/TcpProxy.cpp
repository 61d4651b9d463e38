/*
 * Forwards TCP connections from a loopback port to a fixed upstream host and port, and does all
 * socket work in a worker object that lives on the proxy's own thread. Each public call reaches
 * the worker through a blocking queued invocation, so it returns only after the worker thread has
 * run it. The constructor starts the thread and listens on a port the system picks, and later
 * start() calls reuse that port. stop() closes the listener and tears down every forwarded pair of
 * sockets.
 */
#include "TcpProxy.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

class TcpProxy::Worker : public QObject {
public:
    Worker(const QString& host, quint16 port) : m_host(host), m_upstreamPort(port) {}

    quint16 listen(quint16 port) {
        if (!m_server) {
            // The server is created once and parented to the worker, so a listen after close()
            // reuses it.
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, &Worker::accept);
        }
        m_server->listen(QHostAddress::LocalHost, port);
        return m_server->serverPort();
    }
    void close() {
        if (m_server)
            m_server->close();
        for (QTcpSocket* s : findChildren<QTcpSocket*>())
            s->abort();
        qDeleteAll(findChildren<QTcpSocket*>());
    }

private:
    void accept() {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            client->setParent(this);
            auto* upstream = new QTcpSocket(this);
            upstream->connectToHost(m_host, m_upstreamPort);
            auto pipe = [](QTcpSocket* from, QTcpSocket* to) {
                // Each direction copies whatever has arrived to the other socket, and a disconnect
                // on one side closes the other.
                connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
                connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
            };
            pipe(client, upstream);
            pipe(upstream, client);
        }
    }

    QString m_host;
    quint16 m_upstreamPort;
    QTcpServer* m_server = nullptr;
};

TcpProxy::TcpProxy(const QString& upstreamHost, quint16 upstreamPort)
    : m_worker(new Worker(upstreamHost, upstreamPort)) {
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on its own thread once that thread's event loop ends.
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(0); }, Qt::BlockingQueuedConnection);
}

TcpProxy::~TcpProxy() {
    stop();
    m_thread.quit();
    m_thread.wait();
}

void TcpProxy::start() {
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->listen(m_port); }, Qt::BlockingQueuedConnection);
}

void TcpProxy::stop() {
    QMetaObject::invokeMethod(
        m_worker, [this] { m_worker->close(); }, Qt::BlockingQueuedConnection);
}
