// A real Prometheus scraping the running logger's /metrics with the web token: what its query
// API returns for a scrape is the board's record of that moment, channel by channel, beside the
// queues of the recording writer and of a broker publisher whose broker is away.
#include "FreePorts.h"
#include "PrometheusServer.h"
#include "RecordedValues.h"
#include "SimulatedBoard.h"
#include "Simulator.h"
#include "processing/DateTimeValue.h"
#include "processing/InvalidValue.h"
#include "settings/BoardConfig.h"
#include "settings/SettingsFile.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace nimbar;

namespace {

// The [time, "value"] pair of a query result's first series.
QJsonArray firstSample(const QJsonObject& data) {
    return data["result"].toArray().first().toObject()["value"].toArray();
}

} // namespace

class PrometheusScrapeTest : public QObject {
    Q_OBJECT
private slots:
    // Runs the logger against a simulated board, lets a local Prometheus scrape its /metrics, and
    // checks the scraped channel values against the record the logger wrote to disk for the same
    // moment.
    void queriesReturnTheRecordedValues() {
        if (!PrometheusServer::available())
            QSKIP("prometheus is not installed (scripts/setup installs it)");
        QTemporaryDir dir;
        // The port base reaches the logger through NIMBAR_BASE_PORT; a value of zero or below
        // means no free range was found.
        const int basePort = freeBasePort();
        QVERIFY(basePort > 0);
        Simulator device(dir.filePath("board0"), "KARN-5400");
        QVERIFY(device.ready());
        // The port map ties COM60 to the simulator's link, and setSimulatedKBoard below gives
        // board A port 60, so board A reads from the simulator.
        QFile portMap(dir.filePath("Nimbar5610.ports"));
        QVERIFY(portMap.open(QIODevice::WriteOnly));
        portMap.write("COM60=" + device.link().toUtf8() + "\n");
        portMap.close();
        BoardConfigs boards{};
        fillDefaultBoardConfigs(boards, dir.filePath("data").toUtf8().constData());
        setSimulatedKBoard(boards[0], "KARN-5400", 60);
        QVERIFY(saveBoardSettings(dir.filePath("Nimbar5610.SET"), boards));
        QFile token(dir.filePath("token"));
        QVERIFY(token.open(QIODevice::WriteOnly));
        // The trailing newline is part of the file as written; the logger takes its token from the
        // first line.
        token.write("scrape-token-2026\n");
        token.close();

        // A broker that is not there: the publisher's outbox fills.
        QTcpServer probe;
        // Listening on port 0 gets a free port from the system; closing the server at once leaves
        // nothing there, so the publisher's connection is refused and its outbox keeps growing.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        QProcess logger;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("NIMBAR_BASE_PORT", QString::number(basePort));
        // HOME and --home both point into the temporary directory, so the logger finds the
        // settings file and port map written above.
        env.insert("HOME", dir.path());
        logger.setProcessEnvironment(env);
        // "--web 0" asks for any free loopback port; the port actually taken is learned from the
        // announcement on standard error.
        logger.start(qEnvironmentVariable("NIMBAR_BIN_DIR") + "/Nimbar5610",
                     {"--home", dir.path(), "--headless", "--web", "0", "--web-token-file",
                      token.fileName(), "--mqtt", QString("mqtt://127.0.0.1:%1").arg(closedPort)});
        QVERIFY(logger.waitForStarted());
        QByteArray errors;
        static const QRegularExpression announced("web page at http://127\\.0\\.0\\.1:(\\d+)/");
        // Standard error is added up across polls because the announcement can arrive split over
        // several reads; the pattern is matched against all the text gathered so far.
        QTRY_VERIFY_WITH_TIMEOUT((errors += logger.readAllStandardError(),
                                  announced.match(QString::fromUtf8(errors)).hasMatch()),
                                 20000);
        const QString target =
            "127.0.0.1:" + announced.match(QString::fromUtf8(errors)).captured(1);

        // Prometheus is pointed at the announced address and given the same token file the logger
        // checks.
        PrometheusServer prometheus(target, token.fileName());
        // A few scrapes of records: the up series and the record time of one scrape.
        QJsonArray stamps;
        // The query is repeated until board A has a last-record time and more than three records,
        // so several scrapes have taken place; on timeout the Prometheus log is printed.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (stamps =
                 prometheus.query("nimbar_last_record_timestamp_seconds{board=\"A\"}")["result"]
                     .toArray(),
             !stamps.isEmpty() &&
                 prometheus.query("nimbar_records_total{board=\"A\"} > 3")["result"]
                         .toArray()
                         .size() == 1),
            prometheus.log().constData(), 60000);
        // In Prometheus, up is 1 only when the last scrape of the target succeeded.
        QCOMPARE(firstSample(prometheus.query("up"))[1].toString(), "1");
        // Only that the writer's queue series exists is checked, not its value.
        QCOMPARE(prometheus.query("nimbar_writer_queue_records")["result"].toArray().size(), 1);
        // The outbox count rises over time because the broker port is closed, so this check is
        // polled rather than read once.
        QTRY_COMPARE_WITH_TIMEOUT(
            prometheus.query("nimbar_mqtt_outbox_events > 3")["result"].toArray().size(), 1, 20000);
        // The standard process metric must report more than a megabyte resident.
        QCOMPARE(prometheus.query("process_resident_memory_bytes > 1e6")["result"].toArray().size(),
                 1);
        QCOMPARE(firstSample(prometheus.query("nimbar_board_up{board=\"A\"}"))[1].toString(), "1");

        // The record time and the values of one scrape, as of the moment it was taken.
        const QJsonArray sample = stamps.first().toObject()["value"].toArray();
        // An instant query evaluated at this same time returns, for every series, the sample of
        // the latest scrape at or before it, so the channel values below come from the scrape that
        // carried recordSeconds.
        const double at = sample[0].toDouble();
        const double recordSeconds = sample[1].toString().toDouble();
        const QJsonArray values =
            prometheus.query("nimbar_channel_value{board=\"A\"}", at)["result"].toArray();
        QVERIFY(!values.isEmpty());

        std::optional<RecordingRecord> record;
        // Polled because the writer may not have flushed the record to its file yet.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // The day folder is named from the record time in local time, as yyyyMMdd.
                const QString day =
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(recordSeconds * 1000))
                        .toString("yyyyMMdd");
                // A 1 ms tolerance absorbs rounding of the seconds value. For example, 1234.5675 s
                // gives 1234567.5 ms, which llround makes 1234568, and a stored 1234567 ms still
                // matches.
                for (const RecordingRecord& r :
                     readRecordedRecords(dir.filePath("data/" + day + "/A")))
                    if (std::abs(fromDateTimeValue(r.time).toMSecsSinceEpoch() -
                                 std::llround(recordSeconds * 1000)) <= 1)
                        record = r;
                return record.has_value();
            }(),
            10000);
        int compared = 0;
        for (int ch = 0; ch < 5; ++ch) { // a KARN-5400 sends CH0..CH4
            QJsonObject series;
            // The last series naming this channel wins; series stays empty when none does.
            for (const QJsonValue& v : values)
                if (v.toObject()["metric"].toObject()["channel"].toString() == QString::number(ch))
                    series = v.toObject();
            // A channel that is invalid in the record must have no series at all.
            if (record->values[ch] == InvalidValue) {
                QVERIFY(series.isEmpty());
                continue;
            }
            QCOMPARE(series["metric"].toObject()["unit"].toString(), "celsius");
            QCOMPARE(series["metric"].toObject()["name"].toString().isEmpty(), false);
            // The comparison is exact, so the exported text must read back to the very double the
            // record holds.
            QCOMPARE(series["value"].toArray()[1].toString().toDouble(), record->values[ch]);
            ++compared;
        }
        // At least four of the five channels must have carried values, so a record that is all
        // invalid cannot pass.
        QVERIFY(compared >= 4);
        // No series may name a channel the simulated board does not send.
        for (const QJsonValue& v : values)
            QVERIFY(v.toObject()["metric"].toObject()["channel"].toString().toInt() < 5);

        // The logger is stopped and given time to exit, so it does not outlive the temporary
        // directory.
        logger.terminate();
        QVERIFY(logger.waitForFinished(15000));
    }
};

QTEST_GUILESS_MAIN(PrometheusScrapeTest)
#include "tst_PrometheusScrape.moc"
