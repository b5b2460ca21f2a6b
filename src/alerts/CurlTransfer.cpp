/*
 * Carries one alert over libcurl's easy interface, as SMTP mail or as an HTTP POST, on a single
 * handle kept for the object's life. Each send resets the handle and applies the shared timeouts,
 * error buffer and abort check in setCommon. It then adds its own protocol options, runs the
 * transfer, and turns libcurl's code and the server's response code into a TransferResult through
 * finish. The local helpers feed the mail to libcurl in pieces, throw away HTTP answers, and own
 * the header and recipient lists until the transfer ends.
 */
#include "alerts/CurlTransfer.h"

#include "alerts/AlertPayloads.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace nimbar {

namespace {

// Cursor over the message being uploaded; offset counts bytes already handed to libcurl and never
// passes data->size().
struct Upload {
    const QByteArray* data;
    qsizetype offset = 0;
};

// libcurl read callback that copies at most size*count bytes from the cursor on; returning 0 once
// offset reaches the end tells libcurl the upload is complete, so 1000 bytes with 640 bytes of
// room come out as 640, 360, then 0.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const qsizetype room = static_cast<qsizetype>(size * count);
    const qsizetype left = upload->data->size() - upload->offset;
    const qsizetype n = left < room ? left : room;
    std::memcpy(buffer, upload->data->constData() + upload->offset, static_cast<std::size_t>(n));
    upload->offset += n;
    return static_cast<std::size_t>(n);
}

// The answer's body is not needed; it is read and dropped, but not without end.
std::size_t dropBody(char*, std::size_t size, std::size_t count, void*) {
    // Returning the full count accepts every chunk; any smaller value would make libcurl end the
    // transfer with a write error.
    return size * count;
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, so a set abort
// flag stops it at the next progress call; with no flag it never aborts.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort && abort->load() ? 1 : 0;
}

// Owns a curl_slist and frees it at scope exit, so the list outlives curl_easy_perform in the
// calling method and is released on every return path.
class SList {
public:
    ~SList() { curl_slist_free_all(m_list); }
    void append(const QByteArray& text) { m_list = curl_slist_append(m_list, text.constData()); }
    curl_slist* get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// Puts an address in the angle brackets that SMTP's MAIL FROM and RCPT TO take: "<a@b>" stays as
// it is, "a@b" becomes "<a@b>".
QByteArray angle(const QString& address) {
    const QString trimmed = address.trimmed();
    if (trimmed.startsWith('<'))
        return trimmed.toUtf8();
    // "Name <a@b>" keeps only the address.
    if (const qsizetype open = trimmed.indexOf('<'); open >= 0)
        return trimmed.mid(open).toUtf8();
    return '<' + trimmed.toUtf8() + '>';
}

} // namespace

CurlTransfer::CurlTransfer(const std::atomic<bool>* abort) : m_abort(abort) {
    static std::once_flag once;
    // curl_global_init must not race other libcurl calls; call_once runs it once for the whole
    // process, however many transfers are built.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // May be null; each send checks for that and fails without trying.
    m_curl = curl_easy_init();
}

CurlTransfer::~CurlTransfer() {
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

namespace {

void setCommon(CURL* curl, const std::atomic<bool>* abort, CurlTransfer::Limits limits,
               char* errorBuffer) {
    // Clears every option left from the handle's last use, so mail settings such as upload mode
    // never carry into an HTTP post, or the reverse.
    curl_easy_reset(curl);
    // Keeps libcurl from using signals for its timeouts, as needed when transfers run on worker
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Progress calls are off by default; turning them on is what lets the abort callback run at
    // all.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
}

TransferResult finish(CURL* curl, CURLcode code, const char* errorBuffer) {
    TransferResult result;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.code);
    if (code != CURLE_OK) {
        result.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
        // Only a malformed URL or a protocol outside the allowed list counts as permanent; any
        // other libcurl failure, such as a timeout or a refused connection, stays worth another
        // try.
        result.permanent = code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT;
    }
    return result;
}

} // namespace

TransferResult CurlTransfer::sendMail(const MailServer& server, const QString& from,
                                      const QStringList& to, const QByteArray& message,
                                      Limits limits) {
    auto* curl = static_cast<CURL*>(m_curl);
    if (!curl)
        return {false, false, 0, "libcurl could not start"};
    // libcurl writes its detailed message here; the buffer must stay alive until finish has read
    // it, which this frame ensures.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    setCommon(curl, m_abort, limits, errorBuffer);
    const QByteArray url = server.url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // With STARTTLS required, a server that does not offer it (or a man in the middle that
    // hides the offer) gets nothing.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(server.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    const QByteArray caFile = server.caFile.toUtf8();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    const QByteArray username = server.username.toUtf8();
    if (!username.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, username.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, server.password.constData());
    }
    const QByteArray sender = angle(from);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, sender.constData());
    SList recipients;
    for (const QString& address : to)
        recipients.append(angle(address));
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients.get());
    Upload upload{&message};
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // Gives libcurl the exact size up front; readUpload then supplies exactly those bytes.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    const CURLcode code = curl_easy_perform(curl);
    TransferResult result = finish(curl, code, errorBuffer);
    result.accepted = code == CURLE_OK;
    // 5xx: the server will not take this message, now or later.
    if (!result.accepted && result.code >= 500 && result.code < 600 && code != CURLE_LOGIN_DENIED)
        result.permanent = true;
    return result;
}

TransferResult CurlTransfer::post(const HttpPost& request, const QString& caFile, Limits limits) {
    auto* curl = static_cast<CURL*>(m_curl);
    if (!curl)
        return {false, false, 0, "libcurl could not start"};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    setCommon(curl, m_abort, limits, errorBuffer);
    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    const QByteArray ca = caFile.toUtf8();
    if (!ca.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    SList headers;
    for (const QByteArray& header : request.headers)
        headers.append(header);
    // No "Expect: 100-continue" wait on servers that do not know it.
    headers.append("Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl reads the body straight from request.body, which the caller holds until perform
    // returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &dropBody);
    const CURLcode code = curl_easy_perform(curl);
    TransferResult result = finish(curl, code, errorBuffer);
    if (code == CURLE_OK) {
        // Only 2xx counts; redirects are not followed, so a 3xx is reported as an HTTP error and
        // retried.
        result.accepted = result.code >= 200 && result.code < 300;
        if (!result.accepted) {
            result.error = QString("HTTP %1").arg(result.code);
            // A request the server calls wrong stays wrong; too many requests or a timeout
            // is worth another try.
            result.permanent =
                result.code >= 400 && result.code < 500 && result.code != 408 && result.code != 429;
        }
    }
    return result;
}

} // namespace nimbar
