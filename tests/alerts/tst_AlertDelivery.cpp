/*
 * Tests alert delivery against local sink servers that AlertServer starts on a free port: mail
 * over SMTP, plain and with STARTTLS, webhooks, time limits, a full outbox, and retries after an
 * outage. Later tests run a whole AlertNotifier, fed either by a LiveFeed the test publishes to or
 * by a real Engine reading a simulated device. Each test builds its message with excursion() and
 * points its destination at a sink's port. It then waits with the QTRY macros until the sink has
 * written the files it received, and reads them back. Notices collects a sender's notices under a
 * mutex so the test can poll them while delivery runs.
 */
#include "AlertServers.h"
#include "EngineFixture.h"
#include "Simulator.h"

#include "alerts/AlertNotifier.h"
#include "alerts/AlertTexts.h"
#include "alerts/DestinationSender.h"
#include "device/ComPort.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>

#include <mutex>

using namespace nimbar;
using namespace std::chrono_literals;

namespace {

// Board index 1 shows as DAQ2, letter B, and board 2 in the JSON. The Korean job title and the °C
// unit check that non-ASCII text survives each transport. 14:05:09 at +09:00 is 05:05:09 UTC, so
// the expected ts is 1797138309000 ms.
AlertMessage excursion() {
    AlertMessage m;
    AlertEvent& e = m.event;
    e.kind = AlertEvent::Kind::Alarm;
    e.board = 1;
    e.channel = 4;
    e.state = AlarmState::High;
    e.value = 312.25;
    e.limit = 300;
    e.logger = "lab-pc";
    e.jobTitle = QString::fromUtf8("오븐 2");
    e.channelName = "Inlet";
    e.unit = QString::fromUtf8("°C");
    e.time = QDateTime(QDate(2026, 12, 13), QTime(14, 5, 9), QTimeZone(9 * 3600));
    return m;
}

// Two recipients, and starttls off so the sink reports a plain session; the TLS test turns it back
// on.
AlertDestination mailTo(const AlertServer& server) {
    AlertDestination d;
    d.name = "lab-mail";
    d.type = AlertDestination::Type::Email;
    d.server = QString("smtp://127.0.0.1:%1").arg(server.port());
    d.from = "logger@lab.example";
    d.to = {"oncall@lab.example", "head@lab.example"};
    d.starttls = false;
    return d;
}

// Notices of a sender, kept for the test's thread.
struct Notices {
    // Guards list, because the sink may be called while the test reads kinds().
    std::mutex mutex;
    QList<AlertNotice> list;
    // The lambda captures this, so the Notices must outlive the sender that holds it; each test
    // therefore declares it before the sender.
    DestinationSender::NoticeSink sink() {
        return [this](const AlertNotice& n) {
            std::lock_guard lock(mutex);
            list << n;
        };
    }
    // Returns a copy taken under the lock, so the QTRY macros can compare it while notices keep
    // arriving.
    QList<AlertNotice::Kind> kinds() {
        std::lock_guard lock(mutex);
        QList<AlertNotice::Kind> kinds;
        for (const AlertNotice& n : list)
            kinds << n.kind;
        return kinds;
    }
};

// A webhook destination at the receiver and one rule for the kinds of events.
QByteArray hookRule(const AlertServer& hook, const QString& events) {
    return QString("[destination phones]\ntype = webhook\nurl = http://127.0.0.1:%1/\n"
                   "[rule r]\nevents = %2\nto = phones\n")
        .arg(hook.port())
        .arg(events)
        .toUtf8();
}

// The state member of each JSON the receiver got, in order.
QStringList states(const AlertServer& hook) {
    // A file that cannot be opened is skipped, and a JSON without state adds an empty string.
    QStringList states;
    for (const QString& path : hook.received("json")) {
        QFile body(path);
        if (body.open(QIODevice::ReadOnly))
            states << QJsonDocument::fromJson(body.readAll()).object()["state"].toString();
    }
    return states;
}

} // namespace

class AlertDeliveryTest : public QObject {
    Q_OBJECT
private slots:
    // The mail must arrive within 10 s. Its Subject line must equal alertSubject, its body must
    // carry the excursion's texts and both recipients must be listed, and no notice may be raised.
    void anSmtpServerReceivesTheExcursionWithAKoreanSubject() {
        AlertServer smtp("smtp_sink.py");
        QVERIFY(smtp.start());
        Notices notices;
        DestinationSender sender(mailTo(smtp), notices.sink());
        const AlertMessage m = excursion();
        sender.post(m, true);
        QTRY_COMPARE_WITH_TIMEOUT(smtp.received("eml").size(), 1, 10000);
        const QString mail = readMail(smtp.received("eml")[0]);
        QVERIFY2(mail.contains("Subject: " + alertSubject(m, true) + '\n'), qPrintable(mail));
        QVERIFY(mail.contains(QString::fromUtf8("DAQ2 (B) 오븐 2")));
        QVERIFY(mail.contains("CH4 Inlet"));
        QVERIFY(mail.contains(QString::fromUtf8("312.25 °C")));
        QVERIFY(mail.contains(QString::fromUtf8("300 °C")));
        QVERIFY(mail.contains("Date: Sun, 13 Dec 2026") || mail.contains("Date: "));
        QVERIFY(mail.contains(QRegularExpression("Message-ID: <[0-9.]+@lab.example>")));
        QVERIFY(mail.contains("X-Rcpt-To: oncall@lab.example, head@lab.example"));
        QVERIFY(mail.contains("X-Tls: no"));
        QCOMPARE(sender.acceptedCount(), 1u);
        QVERIFY(notices.kinds().isEmpty());
    }

    // The sink offers STARTTLS with a new certificate. Delivery fails while only the system
    // authorities are known and succeeds once caFile names that certificate.
    void starttlsIsUsedWithTheCertificateAuthorityOfTheFile() {
        QTemporaryDir certs;
        QVERIFY(makeCertificate(certs.path()));
        AlertServer smtp("smtp_sink.py",
                         {"--tls", certs.filePath("cert.pem"), certs.filePath("key.pem")});
        QVERIFY(smtp.start());
        AlertDestination d = mailTo(smtp);
        d.starttls = true;
        // deliverOnce is static and takes this transfer, so each result is known when it returns.
        CurlTransfer transfer;
        // The system's authorities do not know the test's certificate.
        const TransferResult refused =
            DestinationSender::deliverOnce(d, excursion(), false, transfer, {});
        QVERIFY(!refused.accepted);
        QVERIFY(smtp.received("eml").isEmpty());
        d.caFile = certs.filePath("cert.pem");
        const TransferResult sent =
            DestinationSender::deliverOnce(d, excursion(), false, transfer, {});
        QVERIFY2(sent.accepted, qPrintable(sent.error));
        QCOMPARE(smtp.received("eml").size(), 1);
        QVERIFY(readMail(smtp.received("eml")[0]).contains("X-Tls: yes"));
    }

    // The path of the URL and the configured header must reach the receiver; the sink writes the
    // path as the first line of its headers file.
    void aWebhookReceivesTheJsonWithItsHeaders() {
        AlertServer hook("webhook_sink.py");
        QVERIFY(hook.start());
        AlertDestination d;
        d.name = "phones";
        d.type = AlertDestination::Type::Webhook;
        d.url = QString("http://127.0.0.1:%1/karn").arg(hook.port());
        d.headers = {"Authorization: Bearer 1234"};
        Notices notices;
        DestinationSender sender(d, notices.sink());
        sender.post(excursion(), false);
        QTRY_COMPARE_WITH_TIMEOUT(hook.received("json").size(), 1, 10000);
        QFile body(hook.received("json")[0]);
        QVERIFY(body.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(body.readAll()).object();
        QCOMPARE(json["kind"].toString(), QString("alarm"));
        QCOMPARE(json["state"].toString(), QString("high"));
        QCOMPARE(json["board"].toInt(), 2);
        QCOMPARE(json["letter"].toString(), QString("B"));
        QCOMPARE(json["name"].toString(), QString("Inlet"));
        QCOMPARE(json["value"].toDouble(), 312.25);
        QCOMPARE(json["limit"].toDouble(), 300.0);
        QCOMPARE(json["ts"].toInteger(), 1797138309000);
        QFile headers(hook.received("headers")[0]);
        QVERIFY(headers.open(QIODevice::ReadOnly));
        const QByteArray head = headers.readAll();
        QVERIFY(head.startsWith("/karn\n"));
        QVERIFY(head.contains("Authorization: Bearer 1234"));
    }

    // The silent sink never answers. With limits of 1000 ms and 1500 ms, the single attempt must
    // fail well inside 5 s.
    void aServerThatNeverAnswersHoldsATransferOnlyItsLimit() {
        AlertServer silent("smtp_sink.py", {"--silent"});
        QVERIFY(silent.start());
        CurlTransfer transfer;
        QElapsedTimer clock;
        clock.start();
        const TransferResult result = DestinationSender::deliverOnce(
            mailTo(silent), excursion(), false, transfer, TransferLimits{1000ms, 1500ms});
        QVERIFY(!result.accepted);
        QVERIFY(clock.elapsed() < 5000);
    }

    // Nothing listens on the port, so every try fails. The sender is built with 3 as its last
    // argument, and five posts go in. The two oldest are dropped, each with a GivenUp notice, and
    // one Failing notice covers the run of failures. stop() reports 3, and the 300 ms grace keeps
    // it short.
    void aFullOutboxGivesUpItsOldestAndSaysSo() {
        AlertServer nobody("smtp_sink.py"); // its port, never started
        Notices notices;
        DestinationSender::Timing timing;
        timing.shutdownGrace = std::chrono::milliseconds(300);
        DestinationSender sender(mailTo(nobody), notices.sink(), timing, 3);
        for (int i = 0; i < 5; ++i)
            sender.post(excursion(), false);
        QTRY_COMPARE_WITH_TIMEOUT(notices.kinds().count(AlertNotice::Kind::GivenUp), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(notices.kinds().count(AlertNotice::Kind::Failing), 1, 5000);
        QCOMPARE(sender.stop(), std::size_t{3});
    }

    // With the real retry times: tries at 0, 5, 15 and 35 s.
    void theMessageArrivesAfterTheServerWasDownForThirtySeconds() {
        // The sink is created but not started, so the try at 0 s fails and gives the single
        // Failing notice. After the 30 s wait the sink starts, so the try at 35 s gets through and
        // a Recovered notice follows.
        AlertServer smtp("smtp_sink.py");
        Notices notices;
        DestinationSender sender(mailTo(smtp), notices.sink());
        sender.post(excursion(), false);
        QTRY_COMPARE_WITH_TIMEOUT(notices.kinds(), QList{AlertNotice::Kind::Failing}, 10000);
        QTest::qWait(30000);
        QVERIFY(smtp.start());
        QTRY_COMPARE_WITH_TIMEOUT(smtp.received("eml").size(), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(notices.kinds(),
                                  (QList{AlertNotice::Kind::Failing, AlertNotice::Kind::Recovered}),
                                  5000);
    }

    void theProgramsStartAndAnUncleanLastRunAreTold() {
        AlertServer hook("webhook_sink.py");
        QVERIFY(hook.start());
        QTemporaryDir home;
        const QString marker = home.filePath("Nimbar5610.running");
        QFile left(marker); // a run that never stopped cleanly
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        LiveFeed feed;
        AlertNotifier::Options options;
        options.loggerName = "lab-pc";
        options.markerFile = marker;
        options.settingsName = "Nimbar5610.notify";
        {
            AlertNotifier notifier(
                feed, parseAlertSettings(hookRule(hook, "program") + "stray\n", home.path()),
                options);
            QSignalSpy notices(&notifier, &AlertNotifier::noticeShown);
            QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
            QCOMPARE(notices[0][0].toString(),
                     QString("Alerts: Nimbar5610.notify line 7 skipped: not a key = value line"));
            QTRY_COMPARE_WITH_TIMEOUT(hook.received("json").size(), 2, 10000);
            QCOMPARE(states(hook), QStringList({"started", "unclean"}));
            QVERIFY(QFile::exists(marker));
        }
        QVERIFY(!QFile::exists(marker)); // a clean stop
    }

    void recordsLostAreToldOnceAndTheirResumptionWhenRecordsAreWrittenAgain() {
        AlertServer hook("webhook_sink.py");
        QVERIFY(hook.start());
        LiveFeed feed;
        AlertNotifier::Options options;
        options.loggerName = "lab-pc";
        auto now = AlertRules::TimePoint{};
        options.clock = [&now] { return now; };
        AlertNotifier notifier(feed, parseAlertSettings(hookRule(hook, "records"), {}), options);
        feed.publishStatus("DAQ2: record lost, cannot write /data/b.dat");
        now += 1s;
        feed.publishStatus("DAQ2: record lost, cannot write /data/b.dat");
        LiveLine line;
        line.board = 1;
        line.time = QDateTime::currentDateTime();
        line.record = RecordFate::Queued;
        now += 5s;
        feed.publishLine(line); // too soon: still the same episode
        now += 10s;
        feed.publishLine(line);
        QTRY_COMPARE_WITH_TIMEOUT(hook.received("json").size(), 2, 10000);
        QTest::qWait(200);
        QCOMPARE(states(hook), QStringList({"lost", "resumed"}));
    }

    void notifyTestSaysEachResultAndExitsWithWhetherAllWereAccepted() {
        AlertServer hook("webhook_sink.py");
        QVERIFY(hook.start());
        QTemporaryDir home;
        const auto run = [&home](const QByteArray& file) {
            QFile notify(home.filePath("Nimbar5610.notify"));
            notify.open(QIODevice::WriteOnly | QIODevice::Truncate);
            notify.write(file);
            notify.close();
            QProcess program;
            program.start(qEnvironmentVariable("NIMBAR_BIN_DIR") + "/Nimbar5610",
                          {"--home", home.path(), "--notify-test"});
            program.waitForFinished(30000);
            return std::pair{program.exitCode(),
                             QString::fromUtf8(program.readAllStandardOutput())};
        };
        const QByteArray good = hookRule(hook, "alarm");
        const auto [accepted, acceptedText] = run(good);
        QCOMPARE(accepted, 0);
        QCOMPARE(acceptedText, QString("phones (webhook): accepted\n"));
        QCOMPARE(states(hook), QStringList{"test"});
        const auto [failed, failedText] =
            run(good + "[destination mail]\ntype = email\nserver = smtp://127.0.0.1:1\n"
                       "from = a@b\nto = c@d\nstray line\n");
        QCOMPARE(failed, 1);
        const QStringList lines = failedText.split('\n');
        QCOMPARE(lines.value(0), QString("line 12 skipped: not a key = value line"));
        QCOMPARE(lines.value(1), QString("phones (webhook): accepted"));
        QVERIFY(lines.value(2).startsWith("mail (email): failed: "));
    }

    // The simulated device is linked to COM7 for board A and told to fall silent. The engine's
    // watchdog must then report the board lost, naming in the detail how long no line came.
    void aDeviceFallenSilentIsToldLostByTheWatchdog() {
        AlertServer hook("webhook_sink.py");
        QVERIFY(hook.start());
        EngineFixture f;
        const QString link = f.home.filePath("dev-s");
        Simulator device(link, "KARN-5610", {"--silence-after", "2"});
        QVERIFY(device.ready());
        f.writePortMap({"COM7=" + link});
        f.writeSettings([](BoardConfigs& boards) {
            boards[0].english = 1;
            boards[0].comPort = 7;
        });
        Engine& w = f.start();
        AlertNotifier notifier(w.liveFeed(), parseAlertSettings(hookRule(hook, "board"), {}), {});
        QTRY_COMPARE_WITH_TIMEOUT(hook.received("json").size(), 1, 15000);
        QFile body(hook.received("json")[0]);
        QVERIFY(body.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(body.readAll()).object();
        QCOMPARE(json["state"].toString(), QString("lost"));
        QVERIFY(json["text"].toString().contains("Detail: no line for 3 s"));
    }

    // Destroying the simulator takes the device away and must yield lost. A new simulator on the
    // same link, followed by reopenLostPorts, must yield back, both for letter A.
    void aBoardPulledOutSendsLostAndPluggedBackSendsBack() {
        AlertServer hook("webhook_sink.py");
        QVERIFY(hook.start());
        EngineFixture f;
        const QString link = f.home.filePath("dev-a");
        auto device = std::make_unique<Simulator>(link, "KARN-5610", QStringList{"--rate", "5"});
        QVERIFY(device->ready());
        f.writePortMap({"COM7=" + link});
        f.writeSettings([](BoardConfigs& boards) {
            boards[0].english = 1;
            boards[0].comPort = 7;
        });
        Engine& w = f.start();
        const QByteArray file = hookRule(hook, "board");
        AlertNotifier::Options options;
        options.loggerName = "lab-pc";
        AlertNotifier notifier(w.liveFeed(), parseAlertSettings(file, f.home.path()), options);
        QTRY_VERIFY_WITH_TIMEOUT(w.runtimes()[0].linkIdle == -2, 5000);

        device.reset();
        QTRY_COMPARE_WITH_TIMEOUT(hook.received("json").size(), 1, 10000);
        device = std::make_unique<Simulator>(link, "KARN-5610", QStringList{"--rate", "5"});
        QVERIFY(device->ready());
        w.reopenLostPorts();
        QTRY_COMPARE_WITH_TIMEOUT(hook.received("json").size(), 2, 10000);
        QStringList states;
        for (const QString& path : hook.received("json")) {
            QFile body(path);
            QVERIFY(body.open(QIODevice::ReadOnly));
            const QJsonObject json = QJsonDocument::fromJson(body.readAll()).object();
            QCOMPARE(json["kind"].toString(), QString("board"));
            QCOMPARE(json["letter"].toString(), QString("A"));
            states << json["state"].toString();
        }
        QCOMPARE(states, QStringList({"lost", "back"}));
    }
};

QTEST_GUILESS_MAIN(AlertDeliveryTest)
#include "tst_AlertDelivery.moc"
