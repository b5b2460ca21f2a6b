// Notes through the web side: a POST with the token lands in the notes file and on the broker
// (the logger's watch of the file publishes it); without the token, from another site's page,
// without a token configured or too long, it is refused; GET returns them as JSON.
#include "MosquittoBroker.h"
#include "MqttSubscriber.h"
#include "engine/NotesWatcher.h"
#include "mqtt/MqttPublisher.h"
#include "web/WebService.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace nimbar;

namespace {

// One request on a connection of its own; the whole answer.
QByteArray exchange(quint16 port, const QByteArray& request) {
    // Polls every 20 ms and gathers bytes until the peer closes the socket or 10 s pass; the final
    // readAll picks up bytes left when the loop ends.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(request);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() != QAbstractSocket::UnconnectedState && timer.elapsed() < 10000) {
        QTest::qWait(20);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

// Host carries the server's own loopback port, so the Host and Origin checks see a same-site
// request; Content-Length is taken from the body size.
QByteArray post(quint16 port, const QByteArray& headers, const QByteArray& body) {
    return exchange(port,
                    "POST /api/notes HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                        "\r\nConnection: close\r\n" + headers +
                        "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

// An empty array stands for a notes file that is missing or unreadable.
QByteArray today(const QString& data) {
    QFile file(notesPath(data, QDate::currentDate()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class WebNotesTest : public QObject {
    Q_OBJECT
private slots:
    // Every refusal is tried before any accepted note, so the empty file checked afterwards shows
    // that none of them wrote anything.
    void aPostedNoteIsWrittenAndPublished() {
        if (!MosquittoBroker::available())
            QSKIP("mosquitto is not installed");
        QTemporaryDir data;
        LiveFeed feed;
        feed.setDataDirectory(data.path());
        WebService web(feed);
        QString error;
        QVERIFY2(web.start({QHostAddress(QHostAddress::LocalHost), 0}, QByteArray("s3cret"),
                           AllowList(), error),
                 qPrintable(error));
        const quint16 port = web.port();
        MosquittoBroker broker;
        MqttSetupInput input;
        input.urlOption = broker.url();
        input.defaultTopic = "lab";
        input.defaultClientId = "notes-test";
        MqttPublisher publisher(feed, mqttSetup(input));
        // The watcher reads the notes file and hands each note to the feed, and the publisher
        // sends it under the topic lab/note, which the subscriber waits on.
        NotesWatcher watcher(feed);
        MqttSubscriber subscriber(broker.port(), "notes-sub", "lab/note");

        const QByteArray json = "{\"text\":\"door opened\",\"board\":\"A\"}";
        const QByteArray jsonType = "Content-Type: application/json\r\n";
        const QByteArray token = "Authorization: Bearer s3cret\r\n";
        const QByteArray origin = "Origin: http://127.0.0.1:" + QByteArray::number(port) + "\r\n";
        // No token gives 401; a token from a foreign Origin gives 403; a 2049-byte body gives 413;
        // a form without a text field gives 400.
        QVERIFY(post(port, jsonType + origin, json).startsWith("HTTP/1.1 401"));
        QVERIFY(post(port, jsonType + token + "Origin: http://elsewhere.example\r\n", json)
                    .startsWith("HTTP/1.1 403"));
        QVERIFY(post(port, jsonType + token + origin, QByteArray(2049, 'x'))
                    .startsWith("HTTP/1.1 413"));
        QVERIFY(post(port, token + origin, "board=A").startsWith("HTTP/1.1 400"));
        QVERIFY(today(data.path()).isEmpty());

        const QByteArray written = post(port, jsonType + token + origin, json);
        QVERIFY2(written.startsWith("HTTP/1.1 201"), written.constData());
        QVERIFY(written.contains("\"text\":\"door opened\""));
        // Each note is one tab-separated line ending in the board and the text.
        QVERIFY(today(data.path()).endsWith("\tA\tdoor opened\n"));
        // A form, as the page sends it; a blank is a '+'.
        QVERIFY(post(port, token + origin, "text=sample+3+in&board=-").startsWith("HTTP/1.1 201"));
        const QList<QByteArray> lines = today(data.path()).split('\n');
        // Two lines, each ending in a newline, split into three parts, the last one empty.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[1].endsWith("\t-\tsample 3 in"));

        // The payload lists board before text, so the match depends on that key order.
        QVERIFY(subscriber.waitFor("lab/note", [](const MqttSubscriber::Message& m) {
            return m.payload.contains("\"board\":\"A\",\"text\":\"door opened\"}");
        }));
        QVERIFY(subscriber.waitFor("lab/note", [](const MqttSubscriber::Message& m) {
            return m.payload.contains("\"board\":null,\"text\":\"sample 3 in\"}");
        }));

        // The listed window runs from an hour before to an hour after now, in UTC ISO form, so
        // both notes fall inside it.
        const QByteArray from = QDateTime::currentDateTime()
                                    .addSecs(-3600)
                                    .toOffsetFromUtc(0)
                                    .toString(Qt::ISODate)
                                    .toLatin1();
        const QByteArray to = QDateTime::currentDateTime()
                                  .addSecs(3600)
                                  .toOffsetFromUtc(0)
                                  .toString(Qt::ISODate)
                                  .toLatin1();
        const QByteArray listed = exchange(
            port, "GET /api/notes?from=" + from + "&to=" + to +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + token + "\r\n");
        QVERIFY2(listed.startsWith("HTTP/1.1 200"), listed.constData());
        QVERIFY(listed.contains("\"text\":\"door opened\""));
        QVERIFY(listed.contains("\"text\":\"sample 3 in\""));
    }

    // With no token configured, a POST is refused with 403 even when it carries no credentials at
    // all.
    void withoutATokenNothingIsWritten() {
        QTemporaryDir data;
        LiveFeed feed;
        feed.setDataDirectory(data.path());
        WebService web(feed);
        QString error;
        QVERIFY(web.start({QHostAddress(QHostAddress::LocalHost), 0}, std::nullopt, AllowList(),
                          error));
        QVERIFY(post(web.port(), {}, "text=hello").startsWith("HTTP/1.1 403"));
        QVERIFY(today(data.path()).isEmpty());
        // Other methods stay refused.
        QVERIFY(exchange(web.port(), "PUT /api/notes HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                    .startsWith("HTTP/1.1 405"));
    }
};

QTEST_MAIN(WebNotesTest)
#include "tst_WebNotes.moc"
