/*
 * Runs a prometheus process for the tests that scrapes one target. The constructor asks the system
 * for a free loopback port by binding a throwaway listener to port 0. It then writes a scrape
 * configuration into its own temporary folder and starts the program with its output logged there.
 * query() sends an instant query over HTTP and blocks on a local event loop until the reply
 * arrives or five seconds pass. The destructor terminates the process and kills it if it has not
 * ended within ten seconds. Callers check available() first, since the program path is fixed.
 */
#pragma once

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

// Debian's prometheus on a free loopback port with a generated configuration and a storage
// folder of its own, scraping one target every second; stopped when it goes out of scope.
class PrometheusServer {
public:
    static constexpr char kProgram[] = "/usr/bin/prometheus";

    // target: "127.0.0.1:PORT"; tokenFile: the bearer token it sends, none if empty.
    PrometheusServer(const QString& target, const QString& tokenFile) {
        // Listening on port 0 makes the system pick a free port; the listener is closed at once so
        // that prometheus can bind the same port in its listen address.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        QFile config(m_dir.filePath("prometheus.yml"));
        // The %1 slot receives the authorization block only when a token file is given; an empty
        // tokenFile puts an empty string there, so the scrape job sends no credentials.
        if (config.open(QIODevice::WriteOnly))
            config.write(QString("global:\n"
                                 "  scrape_interval: 1s\n"
                                 "scrape_configs:\n"
                                 "  - job_name: nimbar\n"
                                 "%1"
                                 "    static_configs:\n"
                                 "      - targets: ['%2']\n")
                             .arg(tokenFile.isEmpty() ? QString()
                                                      : "    authorization:\n"
                                                        "      credentials_file: " +
                                                            tokenFile + '\n',
                                  target)
                             .toUtf8());
        config.close();
        m_process.setProgram(kProgram);
        m_process.setArguments({"--config.file=" + config.fileName(),
                                "--storage.tsdb.path=" + m_dir.filePath("data"),
                                QString("--web.listen-address=127.0.0.1:%1").arg(m_port)});
        // Standard output and standard error go to the same file, which log() reads back.
        m_process.setStandardOutputFile(m_dir.filePath("prometheus.log"));
        m_process.setStandardErrorFile(m_dir.filePath("prometheus.log"));
        m_process.start();
        m_process.waitForStarted(5000);
    }
    ~PrometheusServer() {
        m_process.terminate();
        // terminate() asks the process to stop; kill() follows only if it is still running after
        // ten seconds, and the final wait lets it be reaped.
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished(3000);
    }

    static bool available() { return QFile::exists(kProgram); }
    QByteArray log() const {
        QFile file(m_dir.filePath("prometheus.log"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The "data" of an instant query at time (Unix seconds; now if 0); empty on failure.
    QJsonObject query(const QString& expression, double time = 0) {
        QUrl url(QString("http://127.0.0.1:%1/api/v1/query").arg(m_port));
        QUrlQuery parameters;
        parameters.addQueryItem("query", QString(QUrl::toPercentEncoding(expression)));
        // A time of 0 or below sends no time parameter, so prometheus evaluates at its own current
        // time; otherwise seconds with three decimals are sent, e.g. 1173952800.5 becomes
        // "1173952800.500".
        if (time > 0)
            parameters.addQueryItem("time", QString::number(time, 'f', 3));
        url.setQuery(parameters);
        QNetworkReply* reply = m_network.get(QNetworkRequest(url));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Whichever comes first ends the loop: the reply finishing, or five seconds passing. After
        // a timeout readAll() yields nothing parsable and the result is empty.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        // Aborting stops a request that is still running after a timeout, before the reply is
        // scheduled for deletion.
        reply->abort();
        reply->deleteLater();
        // Any status other than "success", including a body that is not JSON, gives an empty
        // object.
        return answer["status"].toString() == "success" ? answer["data"].toObject() : QJsonObject();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QNetworkAccessManager m_network;
};
