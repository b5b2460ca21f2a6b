// The broker side's pure parts: payload bytes, the settings file and URL, and the queue that
// keeps events until the broker has them.
#include "mqtt/MqttOutbox.h"
#include "mqtt/MqttPayloads.h"
#include "mqtt/MqttSettings.h"
#include "settings/BoardConfig.h"
#include "settings/RecordText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbar;

namespace {

// Tests the MQTT side's functions that need no broker. record(board, msecs) makes a bare MqttEvent
// that each test fills in. The payload tests compare exact JSON bytes for record and alarm events
// at UTC offsets given in seconds, while the metadata and Home Assistant discovery payloads are
// parsed back and checked field by field. parseBrokerUrl is table-driven, and mqttSetup is fed
// settings text, options and a password file in a temporary home. MqttOutbox is stepped through
// next(), sent(), acknowledged() and resendAll() to show its in-flight window, its order and what
// happens when it is full.
MqttEvent record(int board, std::int64_t msecs) {
    MqttEvent event;
    event.board = static_cast<std::uint8_t>(board);
    event.msecs = msecs;
    return event;
}

} // namespace

class MqttPayloadsTest : public QObject {
    Q_OBJECT
private slots:
    void recordAndAlarmPayloadsAreExact() {
        MqttEvent event = record(0, 1797003105654);
        event.values = {25.5, -3.25, 0.1, 1e-7, 99.0, 1234.5678, 0.0, 7.0, 8.0};
        event.validMask = 0b001010111; // CH0, CH1, CH2, CH4, CH6
        // CH3 and CH5 are left out although they hold values, because their valid bits are clear;
        // 99.0 and 0.0 print without a fraction.
        QCOMPARE(recordPayload(event, 9 * 3600),
                 QByteArray(R"({"ts":1797003105654,"time":"2026-12-12T00:31:45.654+09:00",)"
                            R"("CH0":25.5,"CH1":-3.25,"CH2":0.1,"CH4":99,"CH6":0})"));
        // A NaN is dropped even though its valid bit is set.
        event.values[1] = std::numeric_limits<double>::quiet_NaN(); // never JSON
        QVERIFY(!recordPayload(event, 0).contains("CH1"));

        MqttEvent alarm = record(1, 1797003105654);
        alarm.kind = MqttEvent::Kind::Alarm;
        alarm.channel = 3;
        alarm.state = AlarmState::Low;
        alarm.values[0] = -21.5;
        alarm.values[1] = -20;
        // An offset of -12600 s prints as -03:30. In an alarm event values[0] is the reading and
        // values[1] the limit.
        QCOMPARE(alarmPayload(alarm, -(3 * 3600 + 1800)),
                 QByteArray(R"({"ts":1797003105654,"time":"2026-12-11T12:01:45.654-03:30",)"
                            R"("channel":3,"state":"low","value":-21.5,"limit":-20})"));

        QByteArray before1970;
        // One millisecond before the epoch gives 23:59:59.999 of the day before, so the time is
        // floored, not truncated toward zero.
        appendLocalIsoTime(before1970, -1, 0);
        QCOMPARE(before1970, QByteArray("1969-12-31T23:59:59.999+00:00"));
    }

    void metaAndDiscoveryDescribeTheBoard() {
        // Index 2 is reported as board 3 with letter C.
        BoardConfig board = defaultBoardConfig(2, "~/Nimbar");
        setFieldText(board.model, "KARN-5400");
        setFieldText(board.serial, "S12345");
        // Non-ASCII text and an embedded quote check that JSON escaping survives the round trip.
        setFieldText(board.jobTitle, QString::fromUtf8("소성로 \"2\""));
        // The padded name comes back trimmed to "Oven".
        setFieldText(board.channelName[1], "  Oven  ");
        board.tcType = 1;
        board.channelType[1] = 1; // K
        board.channelType[2] = 0; // millivolts
        board.channelVisible[3] = 0;
        const QJsonObject meta = QJsonDocument::fromJson(metaPayload(2, board)).object();
        QCOMPARE(meta["board"].toInt(), 3);
        QCOMPARE(meta["letter"].toString(), "C");
        QCOMPARE(meta["serial"].toString(), "S12345");
        QCOMPARE(meta["jobTitle"].toString(), QString::fromUtf8("소성로 \"2\""));
        const QJsonArray channels = meta["channels"].toArray();
        // Five channels are listed for the KARN-5400 model set above.
        QCOMPARE(channels.size(), 5);
        QCOMPARE(channels[1].toObject()["name"].toString(), "Oven");
        QCOMPARE(channels[1].toObject()["unit"].toString(), QString::fromUtf8("°C"));
        QCOMPARE(channels[2].toObject()["unit"].toString(), "mV");
        QCOMPARE(channels[3].toObject()["visible"].toBool(), false);

        const QString node = discoveryNode("lab/oven-1.b");
        // The slash and the dot become underscores, while the hyphen is kept.
        QCOMPARE(node, "lab_oven-1_b");
        QCOMPARE(discoveryTopic(node, 2, 1), "homeassistant/sensor/lab_oven-1_b/C_ch1/config");
        const auto config = [&](int ch) {
            return QJsonDocument::fromJson(discoveryPayload("lab/oven-1.b", node, 2, board, ch))
                .object();
        };
        QCOMPARE(config(1)["device_class"].toString(), "temperature");
        QCOMPARE(config(2)["device_class"].toString(), "voltage");
        QCOMPARE(config(2)["unit_of_measurement"].toString(), "mV");
        // The topics use the prefix as given, while the ids and identifiers use the sanitized
        // node.
        QCOMPARE(config(1)["state_topic"].toString(), "lab/oven-1.b/C/state");
        QCOMPARE(config(1)["availability_topic"].toString(), "lab/oven-1.b/status");
        QCOMPARE(config(1)["name"].toString(), "CH1 Oven");
        QVERIFY(config(1)["value_template"].toString().contains("value_json.CH1"));
        QCOMPARE(config(1)["device"].toObject()["identifiers"].toArray()[0].toString(),
                 "lab_oven-1_b_C");
        // Each channel needs its own unique_id.
        QVERIFY(config(1)["unique_id"] != config(2)["unique_id"]);
    }

    void brokerUrls_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown"); // empty: refused
        QTest::newRow("plain") << "mqtt://broker.lab"
                               << "mqtt://broker.lab:1883";
        QTest::newRow("tls") << "MQTTS://broker.lab"
                             << "mqtts://broker.lab:8883";
        QTest::newRow("port") << "mqtt://10.0.0.5:11883/"
                              << "mqtt://10.0.0.5:11883";
        QTest::newRow("ipv6") << "mqtt://[::1]:1884"
                              << "mqtt://[::1]:1884";
        QTest::newRow("no scheme") << "broker.lab:1883"
                                   << "";
        QTest::newRow("http") << "http://broker.lab"
                              << "";
        QTest::newRow("no host") << "mqtt://:1883"
                                 << "";
        QTest::newRow("port 0") << "mqtt://h:0"
                                << "";
        QTest::newRow("port too big") << "mqtt://h:65536"
                                      << "";
        QTest::newRow("user info") << "mqtt://u:p@h"
                                   << "";
        QTest::newRow("path") << "mqtt://h/topic"
                              << "";
    }
    void brokerUrls() {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        const auto address = parseBrokerUrl(url);
        QCOMPARE(address ? address->url() : QString(), shown);
    }

    void settingsFileAndOptions() {
        QTemporaryDir home;
        QFile password(home.filePath("secret"));
        QVERIFY(password.open(QIODevice::WriteOnly));
        // Only the first line is used, with its CR removed, so the password becomes "s3cret pass".
        password.write("s3cret pass\r\nsecond line\n");
        password.close();
        // The file is readable by its owner only, so the first setup gives no ReadableByOthers
        // notice.
        QVERIFY(password.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        MqttSetupInput input;
        input.home = home.path();
        input.defaultTopic = "nimbar/host";
        input.defaultClientId = "Nimbar5610-host-1";
        // Spaces around keys and '=' are ignored. The later "homeassistant = maybe" is refused as
        // a bad setting, and the earlier yes still holds.
        input.fileText = "# broker\n\nurl = mqtt://file.lab\n username=lab \n"
                         "password_file = secret\nhomeassistant = yes\nprotocol = 5\n"
                         "colour = blue\nthis is no setting\nhomeassistant = maybe\n";
        MqttSetup setup = mqttSetup(input);
        QVERIFY(setup.settings);
        QCOMPARE(setup.settings->broker.url(), "mqtt://file.lab:1883");
        QCOMPARE(setup.settings->topicPrefix, "nimbar/host");
        QCOMPARE(setup.settings->username, "lab");
        QCOMPARE(setup.settings->password, QByteArray("s3cret pass"));
        QVERIFY(setup.settings->homeAssistant);
        QCOMPARE(setup.settings->protocolVersion, 5);
        // The topic and client id fall back to the input's defaults because the file sets neither.
        QCOMPARE(setup.settings->clientId, "Nimbar5610-host-1");
        // The unknown key, the two lines that are not settings, the password in clear text.
        QCOMPARE(setup.notices.size(), 4);
        QCOMPARE(setup.notices[0].kind, MqttNotice::Kind::UnknownKey);
        QCOMPARE(setup.notices[0].count, 8);
        QCOMPARE(setup.notices[2].kind, MqttNotice::Kind::BadSetting);
        QCOMPARE(setup.notices[3].kind, MqttNotice::Kind::PlainPassword);
        QVERIFY(mqttNoticeText(setup.notices[3], "mqtt://file.lab:1883", false)
                    .contains("unencrypted"));

        // Options override the file, and the topic's trailing slash is dropped.
        input.urlOption = "mqtts://option.lab:9883";
        input.topicOption = "site/line3/";
        setup = mqttSetup(input);
        QCOMPARE(setup.settings->broker.url(), "mqtts://option.lab:9883");
        QCOMPARE(setup.settings->topicPrefix, "site/line3");
        const auto kinds = [](const MqttSetup& result) {
            QList<MqttNotice::Kind> kinds;
            for (const MqttNotice& notice : result.notices)
                kinds << notice.kind;
            return kinds;
        };
        QVERIFY(!kinds(setup).contains(MqttNotice::Kind::PlainPassword)); // TLS keeps it
        // A password file its group or others may read is said, as ssh says it of a key.
        for (const auto others : {QFile::ReadGroup, QFile::ReadOther}) {
            QVERIFY(password.setPermissions(QFile::ReadOwner | QFile::WriteOwner | others));
            setup = mqttSetup(input);
            QVERIFY(setup.settings);
            QCOMPARE(kinds(setup).count(MqttNotice::Kind::ReadableByOthers), 1);
            // detail names the password file's path.
            QCOMPARE(setup.notices.last().detail, password.fileName());
        }

        // Returns the first notice's kind only when setup yields no settings, and nullopt
        // otherwise, so a comparison against a kind fails whenever settings were made.
        const auto refusal = [&](const QByteArray& file, std::optional<QString> topic) {
            MqttSetupInput bad = input;
            bad.fileText = file;
            bad.urlOption.reset();
            bad.topicOption = topic;
            const MqttSetup result = mqttSetup(bad);
            return result.settings || result.notices.isEmpty()
                       ? std::nullopt
                       : std::optional(result.notices.value(0).kind);
        };
        input.fileText.clear();
        input.urlOption.reset();
        input.topicOption.reset();
        QVERIFY(!mqttSetup(input).settings); // nothing asks for a broker
        // The password file is looked up relative to the home directory.
        QCOMPARE(refusal("url = mqtt://h\npassword_file = missing\n", std::nullopt),
                 MqttNotice::Kind::UnreadableFile);
        QCOMPARE(refusal("url = mqtts://h\nca_file = /no/such/ca.pem\n", std::nullopt),
                 MqttNotice::Kind::UnreadableFile);
        // A topic option with no URL anywhere is refused.
        QCOMPARE(refusal("", QString("a/b")), MqttNotice::Kind::TopicWithoutUrl);
        // A wildcard and an empty topic level are both refused.
        QCOMPARE(refusal("url = mqtt://h\n", QString("a/#")), MqttNotice::Kind::BadTopic);
        QCOMPARE(refusal("url = mqtt://h\n", QString("a//b")), MqttNotice::Kind::BadTopic);
        QCOMPARE(refusal("url = tcp://h\n", std::nullopt), MqttNotice::Kind::BadUrl);
    }

    void outboxKeepsOrderUntilAcknowledged() {
        // The outbox holds at most 5 events.
        MqttOutbox outbox(5);
        for (int i = 0; i < 4; ++i)
            outbox.append(record(i % 2, i));
        // A window of two: two in flight, the others wait.
        QCOMPARE(outbox.next(2)->msecs, 0);
        QVERIFY(!outbox.sent(10)); // board 0 has a newer record waiting
        QCOMPARE(outbox.next(2)->msecs, 1);
        outbox.sent(11);
        QVERIFY(!outbox.next(2));
        // The second is acknowledged first: nothing leaves before the first has.
        outbox.acknowledged(11);
        // Acknowledging 11 frees a slot in the window, but its event stays counted in size() until
        // the events before it are acknowledged too.
        QCOMPARE(outbox.size(), 4u);
        QCOMPARE(outbox.next(2)->msecs, 2);
        QVERIFY(outbox.sent(12)); // the newest record of board 0
        // The connection ends: the first and third go again, in order; the second stays done.
        outbox.resendAll();
        QCOMPARE(outbox.inFlight(), 0u);
        // After resendAll the already acknowledged event with msecs 1 is skipped.
        QCOMPARE(outbox.next(8)->msecs, 0);
        outbox.sent(1);
        QCOMPARE(outbox.next(8)->msecs, 2);
        outbox.sent(2);
        QCOMPARE(outbox.next(8)->msecs, 3);
        QVERIFY(outbox.sent(3));
        outbox.acknowledged(1);
        outbox.acknowledged(2);
        // Once ids 1 and 2 are acknowledged, msecs 0 to 2 all leave, and only msecs 3 remains.
        QCOMPARE(outbox.size(), 1u);
        outbox.acknowledged(3);
        QVERIFY(outbox.empty());

        // Full in an outage: the oldest give way to the newest.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!outbox.append(record(0, 100 + i)));
        QVERIFY(outbox.append(record(0, 105)));
        QVERIFY(outbox.append(record(0, 106)));
        QCOMPARE(outbox.size(), 5u);
        QCOMPARE(outbox.next(1)->msecs, 102);
    }

    void outboxGoesOnWhenAnAcknowledgementOvertookAnOutage() {
        MqttOutbox outbox(8);
        outbox.append(record(0, 1)); // A
        outbox.append(record(0, 2)); // B
        outbox.sent(1);
        outbox.sent(2);
        outbox.acknowledged(2); // B's PUBACK comes first
        outbox.resendAll();     // the link drops
        QCOMPARE(outbox.next(8)->msecs, 1);
        outbox.sent(1); // A again, on the new connection
        outbox.acknowledged(1);
        QVERIFY(outbox.empty());
        QCOMPARE(outbox.inFlight(), 0u);

        // Publishing goes on, and acknowledgements stay within the queue.
        outbox.append(record(1, 3));
        outbox.append(record(1, 4));
        // next() does not consume its event: the same record, msecs 3, comes back until sent()
        // marks it.
        QVERIFY(outbox.next(8));
        QCOMPARE(outbox.next(8)->msecs, 3);
        outbox.sent(3);
        QCOMPARE(outbox.next(8)->msecs, 4);
        outbox.sent(4);
        QVERIFY(!outbox.next(8));
        // An unknown id such as 99 is ignored, and both events stay in flight.
        outbox.acknowledged(99);
        QCOMPARE(outbox.inFlight(), 2u);
        outbox.acknowledged(3);
        outbox.acknowledged(4);
        QVERIFY(outbox.empty());
    }
};

QTEST_GUILESS_MAIN(MqttPayloadsTest)
#include "tst_MqttPayloads.moc"
