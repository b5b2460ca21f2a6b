// The broker session against a real mosquitto and against peers that are no broker: what the
// user is told, once, and that the records that waited arrive in order once the broker answers.
#include "MosquittoBroker.h"
#include "MqttSubscriber.h"
#include "mqtt/MqttSession.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netdb.h>

using namespace nimbar;
using namespace std::chrono_literals;

namespace {

// A name whose lookup never answers, as with a DNS server that cannot be reached (the C library
// gives up only after its timeouts and attempts, half a minute and more). The library's own
// lookup blocks in the getaddrinfo below until it is released, or for 20 s at most.
constexpr const char* kUnansweredName = "unanswered-lookup.test";

// Runs MqttSession against a per-test MosquittoBroker, a silent QTcpServer, an unknown host and a
// lookup that hangs. NoticeLog collects the session's notices and MqttSubscriber collects what
// reaches the broker. The file replaces getaddrinfo for the whole test binary: the name
// kUnansweredName parks the calling thread in UnansweredLookup until release() or for 20 s at
// most, and every other name goes on to the next getaddrinfo that dlsym finds. waitUntilEntered
// lets a test know the session's thread is inside the lookup before the test destroys the session.
struct UnansweredLookup {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    // A function-local static gives the replaced getaddrinfo and the test one shared instance,
    // whichever thread reaches it first.
    static UnansweredLookup& instance() {
        static UnansweredLookup lookup;
        return lookup;
    }
    void hang() {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // The predicate ends the wait as soon as release() runs, and otherwise it ends after 20 s.
        changed.wait_for(lock, 20s, [this] { return released; });
    }
    bool waitUntilEntered() {
        std::unique_lock lock(mutex);
        // Returns false if no thread reaches the lookup within 10 s.
        return changed.wait_for(lock, 10s, [this] { return entered; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        // released is never reset, so any later lookup of the name returns at once.
        released = true;
        changed.notify_all();
    }
};

} // namespace

// Takes the place of the C library's for the whole program; every other name goes on to it.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) noexcept {
    // The node is checked for null first, because getaddrinfo allows a null node.
    if (node && std::strcmp(node, kUnansweredName) == 0) {
        UnansweredLookup::instance().hang();
        // EAI_AGAIN reports a temporary failure of name resolution.
        return EAI_AGAIN;
    }
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // RTLD_NEXT finds the C library's definition that comes after this one; it is looked up once,
    // on the first call.
    static const auto next = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, result);
}

namespace {

// The notices a session gave, gathered from its thread.
struct NoticeLog {
    mutable std::mutex mutex;
    QList<MqttNotice> notices;

    MqttSession::NoticeSink sink() {
        // The session calls the sink from its own thread, hence the lock.
        return [this](const MqttNotice& notice) {
            const std::lock_guard lock(mutex);
            notices << notice;
        };
    }
    QList<MqttNotice::Kind> kinds() const {
        const std::lock_guard lock(mutex);
        QList<MqttNotice::Kind> kinds;
        for (const MqttNotice& notice : notices)
            kinds << notice.kind;
        return kinds;
    }
    bool waitFor(MqttNotice::Kind kind, int milliseconds = 15000) const {
        // The poll runs every 50 ms through qWait, which keeps the event loop turning.
        for (int waited = 0; waited < milliseconds; waited += 50) {
            if (kinds().contains(kind))
                return true;
            QTest::qWait(50);
        }
        return false;
    }
};

MqttSettings settingsFor(const QString& host, int port, const QString& topic) {
    MqttSettings settings;
    settings.broker = BrokerAddress{false, host, port};
    settings.topicPrefix = topic;
    // Distinct client ids keep sessions on the same broker from displacing each other.
    settings.clientId = "session-test-" + topic;
    return settings;
}

MqttEvent record(std::int64_t msecs) {
    MqttEvent event;
    event.msecs = msecs;
    // The value equals msecs and only CH0 is valid, so each payload names its record.
    event.values[0] = static_cast<double>(msecs);
    event.validMask = 1;
    return event;
}

} // namespace

class MqttSessionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!MosquittoBroker::available())
            QSKIP("mosquitto is not installed (scripts/setup installs it)");
    }

    void recordsWaitForABrokerThatIsNotThereYet() {
        // The broker is built but not started, so its port is known to the session here, and
        // start() below brings it up.
        MosquittoBroker broker({}, false);
        NoticeLog log;
        MqttSession session(settingsFor("127.0.0.1", broker.port(), "late"), log.sink());
        for (int i = 1; i <= 50; ++i)
            session.post(record(i));
        session.flush();
        QVERIFY(log.waitFor(MqttNotice::Kind::CannotReach));
        QTest::qWait(3500); // tries at 1 s and 3 s: still told once
        // Exactly one CannotReach notice is given across the repeated tries.
        QCOMPARE(log.kinds(), QList{MqttNotice::Kind::CannotReach});

        QVERIFY(broker.start());
        MqttSubscriber subscriber(broker.port(), "session-sub", "late/A/record");
        QVERIFY(log.waitFor(MqttNotice::Kind::Connected));
        QVERIFY(subscriber.waitFor("late/A/record", [&](const auto&) {
            return subscriber.on("late/A/record").size() >= 50;
        }));
        const auto received = subscriber.on("late/A/record");
        for (int i = 0; i < 50; ++i)
            QCOMPARE(jsonOf(received[i].payload)["ts"].toInteger(), i + 1);
        QTRY_COMPARE(session.acknowledgedCount(), 50u);
    }

    void homeAssistantGetsItsDiscoveryAgainWhenItRestarts() {
        MosquittoBroker broker;
        MqttSettings settings = settingsFor("127.0.0.1", broker.port(), "ha");
        settings.homeAssistant = true;
        NoticeLog log;
        MqttSession session(settings, log.sink());
        const QByteArray topic = "homeassistant/sensor/ha/A_ch1/config";
        // The retained discovery is set before the session has connected.
        session.setRetained(topic, R"({"name":"CH1"})");
        QVERIFY(log.waitFor(MqttNotice::Kind::Connected));
        MqttSubscriber subscriber(broker.port(), "ha-watch", "homeassistant/sensor/#");
        QVERIFY(subscriber.waitFor(topic, [](const auto& m) { return m.retained; }));

        QProcess announce;
        // Publishing "online" to homeassistant/status leads the session to send its discovery
        // again, which arrives live rather than retained.
        announce.start("mosquitto_pub", {"-p", QString::number(broker.port()), "-t",
                                         "homeassistant/status", "-m", "online"});
        if (!announce.waitForFinished(10000) || announce.exitCode() != 0)
            QSKIP("mosquitto_pub is not available (scripts/setup installs it)");
        QVERIFY(subscriber.waitFor(topic, [](const auto& m) { return !m.retained; }));
        // A sensor given up is removed from the broker.
        session.setRetained(topic, {});
        QVERIFY(subscriber.waitFor(topic, [](const auto& m) { return m.payload.isEmpty(); }));
    }

    void peersThatAreNoBrokerAreToldApart() {
        NoticeLog unknown;
        // The .invalid top-level domain is reserved and never resolves.
        MqttSession lookup(settingsFor("no-such-host.invalid", 1883, "a"), unknown.sink());

        // Takes the connection and never answers it.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        NoticeLog mute;
        // The silent server accepts the TCP connection but never sends an MQTT answer.
        MqttSession waiting(settingsFor("127.0.0.1", silent.serverPort(), "b"), mute.sink());

        QVERIFY(unknown.waitFor(MqttNotice::Kind::UnknownHost));
        QCOMPARE(unknown.notices.value(0).detail, "no-such-host.invalid");
        QVERIFY(mute.waitFor(MqttNotice::Kind::NoAnswer, 20000));
        // NoAnswer is the only notice; no CannotReach precedes it.
        QCOMPARE(mute.kinds().size(), 1);
    }

    void stopIsBoundedWhileTheNameLookupHangs() {
        NoticeLog log;
        // The sink lambda holds the only strong reference, so the weak pointer expires only when
        // the session's thread drops its copy of the sink.
        auto token = std::make_shared<int>(0);
        const std::weak_ptr<int> heldByTheThread = token;
        QElapsedTimer stopping;
        {
            MqttSession session(settingsFor(kUnansweredName, 1883, "dns"),
                                [sink = log.sink(), token = std::move(token)](
                                    const MqttNotice& notice) { sink(notice); });
            session.post(record(1));
            session.flush();
            QVERIFY(UnansweredLookup::instance().waitUntilEntered());
            // The clock starts inside the scope, so it times only the session's destructor.
            stopping.start();
        }
        const qint64 took = stopping.elapsed();
        // The lookup is released before the time check, so a failing check does not leave the
        // thread parked.
        UnansweredLookup::instance().release();
        QVERIFY2(took < 4500, qPrintable(QString("the stop took %1 ms").arg(took)));
        // The thread let go leaves once its lookup does, with all it used, and says nothing.
        QTRY_VERIFY_WITH_TIMEOUT(heldByTheThread.expired(), 10000);
        // No notice is given, not even for the lookup failure that follows the release.
        QVERIFY(log.kinds().isEmpty());
    }

    void refusedCredentialsAreSaid() {
        QTemporaryDir dir;
        const QString passwords = dir.filePath("passwords");
        QProcess tool;
        tool.start("mosquitto_passwd", {"-c", "-b", passwords, "lab", "right"});
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            QSKIP("mosquitto_passwd is not available");
        QFile::setPermissions(passwords, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        MosquittoBroker broker(passwords);

        MqttSettings wrong = settingsFor("127.0.0.1", broker.port(), "w");
        wrong.username = "lab";
        wrong.password = "wrong";
        NoticeLog refused;
        MqttSession denied(wrong, refused.sink());
        QVERIFY(refused.waitFor(MqttNotice::Kind::CredentialsRefused));

        MqttSettings right = wrong;
        right.password = "right";
        // A new client id keeps the accepted session from taking over the refused one's
        // connection.
        right.clientId = "session-test-right";
        NoticeLog accepted;
        MqttSession allowed(right, accepted.sink());
        QVERIFY(accepted.waitFor(MqttNotice::Kind::Connected));
        // The refused session gave only its one notice while the other connected.
        QCOMPARE(refused.kinds(), QList{MqttNotice::Kind::CredentialsRefused});
    }
};

QTEST_GUILESS_MAIN(MqttSessionTest)
#include "tst_MqttSession.moc"
