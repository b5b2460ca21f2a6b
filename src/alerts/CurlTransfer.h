#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>

namespace nimbar {

struct HttpPost;

// One transfer's outcome: accepted only when the server took the message (SMTP 250 after the
// data, HTTP 2xx). permanent: the server refused it in a way that retrying cannot change.
struct TransferResult {
    bool accepted = false;
    bool permanent = false;
    long code = 0; // the server's last response code, 0 when none came
    QString error; // empty when accepted
};

struct MailServer {
    QString url; // smtp://host[:port] or smtps://host[:port]
    QString username;
    QByteArray password;
    QString caFile;
    bool requireTls = true; // STARTTLS must succeed (smtp://); smtps:// is TLS from the start
};

// A connect limit and a limit on the whole transfer.
struct TransferLimits {
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds total{30000};
};

// Our one door to libcurl's easy interface, for one thread at a time. Each transfer is bounded:
// a connect limit and a limit on the whole transfer, so a server that takes the connection and
// never answers holds the caller only that long; abort, when set, ends a transfer at once.
class CurlTransfer {
public:
    using Limits = TransferLimits;

    explicit CurlTransfer(const std::atomic<bool>* abort = nullptr);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    TransferResult sendMail(const MailServer& server, const QString& from, const QStringList& to,
                            const QByteArray& message, Limits limits);
    TransferResult post(const HttpPost& request, const QString& caFile, Limits limits);

private:
    void* m_curl = nullptr;
    const std::atomic<bool>* m_abort;
};

} // namespace nimbar
