/*
 * Renders an MqttNotice as one status-bar line in English or Korean. Each kind has a fixed pair of
 * strings, and their placeholders are filled from the notice's detail, its count or the broker
 * passed in. The kinds fall into three groups: bad settings that stop publishing, warnings about
 * the password file and its transport, and connection events that report records as kept, sent or
 * given up.
 */
#include "mqtt/MqttNotice.h"

namespace nimbar {

namespace {

// Both strings are decoded as UTF-8, which the Korean text needs.
QString pick(bool korean, const char* english, const char* hangul) {
    return korean ? QString::fromUtf8(hangul) : QString::fromUtf8(english);
}

} // namespace

QString mqttNoticeText(const MqttNotice& notice, const QString& broker, bool korean) {
    using Kind = MqttNotice::Kind;
    // For a kind outside the switch, text stays empty and the result is only the prefix.
    QString text;
    switch (notice.kind) {
    case Kind::BadUrl:
        text = pick(korean,
                    "'%1' is not a broker address (mqtt://host[:port] or mqtts://host[:port]); "
                    "nothing is published.",
                    "'%1'은(는) 브로커 주소가 아닙니다 (mqtt://호스트[:포트] 또는 "
                    "mqtts://호스트[:포트]). 발행하지 않습니다.")
                   .arg(notice.detail);
        break;
    case Kind::BadTopic:
        text = pick(korean,
                    "'%1' is not a topic prefix (no '+', '#' or empty levels); nothing is "
                    "published.",
                    "'%1'은(는) 토픽 접두어가 아닙니다 ('+', '#', 빈 단계 불가). 발행하지 "
                    "않습니다.")
                   .arg(notice.detail);
        break;
    case Kind::BadSetting:
        text = pick(korean, "line %1 of the settings file is not 'key = value' and is skipped: %2",
                    "설정 파일 %1번째 줄은 '키 = 값' 형식이 아니어서 건너뜁니다: %2")
                   .arg(notice.count)
                   .arg(notice.detail);
        break;
    case Kind::UnknownKey:
        // Same order as above: the line number first, then the key as given.
        text = pick(korean, "line %1 of the settings file: unknown key '%2' is skipped.",
                    "설정 파일 %1번째 줄: 알 수 없는 키 '%2'을(를) 건너뜁니다.")
                   .arg(notice.count)
                   .arg(notice.detail);
        break;
    case Kind::TopicWithoutUrl:
        text = pick(korean, "a topic is given but no broker URL; nothing is published.",
                    "토픽은 있으나 브로커 URL이 없어 발행하지 않습니다.");
        break;
    case Kind::UnreadableFile:
        text = pick(korean, "cannot read %1; nothing is published.",
                    "%1 파일을 읽을 수 없어 발행하지 않습니다.")
                   .arg(notice.detail);
        break;
    case Kind::ReadableByOthers:
        text = pick(korean,
                    "%1 can be read by other users of this computer; keep it to yourself "
                    "(chmod 600).",
                    "%1 파일을 이 컴퓨터의 다른 사용자도 읽을 수 있습니다. 본인만 읽도록 "
                    "하십시오 (chmod 600).")
                   .arg(notice.detail);
        break;
    case Kind::PlainPassword:
        // Names the broker passed in, not the notice's detail.
        text = pick(korean,
                    "the password goes to %1 unencrypted (mqtt://); use mqtts:// to keep it "
                    "from the network.",
                    "암호가 암호화되지 않은 채 %1(으)로 전송됩니다 (mqtt://). 네트워크에서 "
                    "보호하려면 mqtts://를 사용하십시오.")
                   .arg(broker);
        break;
    case Kind::Connected:
        text = pick(korean, "publishing to %1.", "%1에 발행 중입니다.").arg(broker);
        break;
    case Kind::Reconnected:
        // count is the number of records that waited and now go out, for example "%1 is back; 40
        // waiting records are being sent."
        text = pick(korean, "%1 is back; %2 waiting records are being sent.",
                    "%1 연결이 복구되었습니다. 대기 중인 레코드 %2개를 보냅니다.")
                   .arg(broker)
                   .arg(notice.count);
        break;
    case Kind::CannotReach:
        text = pick(korean, "cannot reach %1 (%2); records are kept and sent when it answers.",
                    "%1에 연결할 수 없습니다 (%2). 레코드를 보관했다가 연결되면 보냅니다.")
                   .arg(broker, notice.detail);
        break;
    case Kind::UnknownHost:
        text = pick(korean, "unknown host '%1'; records are kept and sent when it can be reached.",
                    "알 수 없는 호스트 '%1'. 레코드를 보관했다가 연결되면 보냅니다.")
                   .arg(notice.detail);
        break;
    case Kind::Lost:
        text = pick(korean, "lost %1 (%2); records are kept and sent when it is back.",
                    "%1 연결이 끊어졌습니다 (%2). 레코드를 보관했다가 복구되면 보냅니다.")
                   .arg(broker, notice.detail);
        break;
    case Kind::Refused:
        text = pick(korean, "%1 refused the connection: %2. Trying again; records are kept.",
                    "%1이(가) 연결을 거부했습니다: %2. 다시 시도하며 레코드는 보관합니다.")
                   .arg(broker, notice.detail);
        break;
    case Kind::CredentialsRefused:
        // Unlike Refused, this case has no detail: only the broker is filled in.
        text = pick(korean, "%1 refused the user name or password. Trying again; records are kept.",
                    "%1이(가) 사용자 이름 또는 암호를 거부했습니다. 다시 시도하며 레코드는 "
                    "보관합니다.")
                   .arg(broker);
        break;
    case Kind::NoAnswer:
        // For a peer that accepted the connection but sent no reply at all.
        text = pick(korean,
                    "%1 took the connection but never answered it (not an MQTT broker?). "
                    "Trying again; records are kept.",
                    "%1이(가) 연결을 받았으나 응답하지 않습니다 (MQTT 브로커가 아닌가요?). "
                    "다시 시도하며 레코드는 보관합니다.")
                   .arg(broker);
        break;
    case Kind::TlsFailed:
        text = pick(korean, "TLS with %1 failed: %2. Trying again; records are kept.",
                    "%1과(와)의 TLS 연결 실패: %2. 다시 시도하며 레코드는 보관합니다.")
                   .arg(broker, notice.detail);
        break;
    case Kind::Dropped:
        text = pick(korean,
                    "the broker has been away too long: the %1 oldest waiting records were "
                    "given up (they are in the recording files).",
                    "브로커 연결이 너무 오래 끊겨 가장 오래된 대기 레코드 %1개를 포기했습니다 "
                    "(기록 파일에는 있습니다).")
                   .arg(notice.count);
        break;
    }
    // The prefix is added after the switch, so it is the same in either language.
    return QStringLiteral("MQTT: ") + text;
}

} // namespace nimbar
