// The history of /api/history read on a thread of its own: a disk slow to answer never holds
// the serving thread's events, the text is the same as read in place, and a peer that goes
// stops the reading.
#include "RecordingFiles.h"
#include "engine/LiveFeed.h"
#include "web/HistoryCsv.h"
#include "web/HistoryReader.h"
#include "web/WebService.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace nimbar;
using namespace std::chrono_literals;

namespace {

const QDate kDay(2026, 12, 11);

struct Fixture {
    QTemporaryDir data;
    LiveFeed feed;
    WebService web{feed};
    QDateTime from{kDay, QTime(10, 0)};
    QDateTime to{kDay, QTime(12, 0)};

    Fixture() {
        // Two hourly files, a record every 2 s: a few pieces each.
        recfiles::writeHours(data.path(), 'A', kDay, 10, 2, 2, [](qint64 k) {
            recfiles::Values values{};
            values.fill(double(k));
            return values;
        });
        feed.setDataDirectory(data.path());
        QString error;
        QVERIFY2(web.start({QHostAddress(QHostAddress::LocalHost), 0}, std::nullopt, {}, error),
                 qPrintable(error));
    }

    QByteArray request() const {
        const auto iso = [](const QDateTime& t) {
            return QUrl::toPercentEncoding(t.toString(Qt::ISODate));
        };
        // HTTP/1.0: the body is not chunked and ends with the connection.
        return "GET /api/history?board=1&from=" + iso(from) + "&to=" + iso(to) +
               " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    }

    QByteArray readInPlace() const {
        HistoryCsv csv(data.path(), 0, from, to, {});
        QByteArray text;
        while (const std::optional<QByteArray> piece = csv.next())
            text += *piece;
        return text;
    }
};

} // namespace

class HistoryReaderTest : public QObject {
    Q_OBJECT
private slots:
    void aSlowDiskNeverHoldsTheServingThread() {
        Fixture f;
        f.web.historyReader().setReadDelay(300ms);
        // The serving thread's pulse: every read waiting there would make it that late.
        QElapsedTimer sinceLast;
        qint64 longestGap = 0;
        QTimer pulse;
        pulse.setTimerType(Qt::PreciseTimer);
        QObject::connect(&pulse, &QTimer::timeout,
                         [&] { longestGap = std::max(longestGap, sinceLast.restart()); });
        QTcpSocket socket;
        QByteArray answer;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(f.request()); });
        bool closed = false;
        QObject::connect(&socket, &QTcpSocket::disconnected, [&] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, f.web.port());
        sinceLast.start();
        pulse.start(10);
        QTRY_VERIFY_WITH_TIMEOUT(closed, 60000);
        pulse.stop();
        answer += socket.readAll();
        const qsizetype body = answer.indexOf("\r\n\r\n");
        QVERIFY(answer.startsWith("HTTP/1.1 200"));
        const QByteArray expected = f.readInPlace();
        QVERIFY(expected.count('\n') == 3601);
        QCOMPARE(answer.mid(body + 4), expected);
        QVERIFY2(longestGap < 200, qPrintable(QString("%1 ms").arg(longestGap)));
        QTRY_COMPARE(f.web.historyReader().streamCount(), 0);
    }

    void aPeerThatGoesStopsTheReading() {
        Fixture f;
        f.web.historyReader().setReadDelay(50ms);
        QTcpSocket socket;
        socket.setReadBufferSize(1); // takes next to nothing
        QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(f.request()); });
        socket.connectToHost(QHostAddress::LocalHost, f.web.port());
        QTRY_COMPARE(f.web.historyReader().streamCount(), 1);
        socket.abort();
        QTRY_COMPARE(f.web.historyReader().streamCount(), 0);
    }
};

QTEST_GUILESS_MAIN(HistoryReaderTest)
#include "tst_HistoryReader.moc"
