#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// A receiver of the alert tests (tests/alerts/*.py under Debian's /usr/bin/python3) on a free
// loopback port, writing what it receives into a folder of its own; stopped when it goes out of
// scope, and restartable on the same port.
class AlertServer {
public:
    // script: "smtp_sink.py" or "webhook_sink.py"; extra: its options beyond --port and --dir.
    AlertServer(const QString& script, QStringList extra = {})
        : m_script(QStringLiteral(NIMBAR_ALERT_SCRIPTS) + '/' + script), m_extra(extra) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    ~AlertServer() { stop(); }

    bool start() {
        m_process.setProgram("/usr/bin/python3");
        m_process.setArguments(
            QStringList{m_script, "--port", QString::number(m_port), "--dir", m_dir.path()} +
            m_extra);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100 && !m_process.canReadLine(); ++i)
            m_process.waitForReadyRead(100);
        return m_process.readLine().startsWith("ready");
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(3000);
    }

    int port() const { return m_port; }
    QString folder() const { return m_dir.path(); }
    // The files received so far with the suffix, in the order they came.
    QStringList received(const QString& suffix) const {
        QStringList names = QDir(m_dir.path()).entryList({"*." + suffix}, QDir::Files);
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.section('.', 0, 0).toInt() < b.section('.', 0, 0).toInt();
        });
        for (QString& name : names)
            name = m_dir.filePath(name);
        return names;
    }

private:
    QString m_script;
    QStringList m_extra;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// A mail as read_mail.py shows it: the decoded subject, headers and body, UTF-8.
inline QString readMail(const QString& path) {
    QProcess reader;
    reader.start("/usr/bin/python3",
                 {QStringLiteral(NIMBAR_ALERT_SCRIPTS) + "/read_mail.py", path});
    reader.waitForFinished(10000);
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// A self-signed certificate for 127.0.0.1 made with the openssl command; its cert.pem and
// key.pem lie in folder. False when it could not be made.
inline bool makeCertificate(const QString& folder) {
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                              "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                              "-keyout", folder + "/key.pem", "-out", folder + "/cert.pem"});
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}
