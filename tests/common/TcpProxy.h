#pragma once

#include <QThread>
#include <memory>

// A TCP forwarder on loopback that a test can take down and bring back, standing in for a database
// server that goes away and returns: stop() drops every connection and refuses new ones, start()
// listens again on the same port. It runs in its own thread, so a client blocked on the socket in the
// test's thread does not stop it.
class TcpProxy {
public:
    TcpProxy(const QString& upstreamHost, quint16 upstreamPort);
    ~TcpProxy();
    quint16 port() const { return m_port; }
    void start();
    void stop();

private:
    class Worker;
    QThread m_thread;
    Worker* m_worker;
    quint16 m_port = 0;
};
