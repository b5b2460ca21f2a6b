/*
 * Lays out recording files on disk. It builds the data directory's day and board path, fills the
 * fixed header from a board's texts, and writes that header over the start of a file. It keeps the
 * board's configuration record in a side file that is replaced whole. wholeRecordsSize cuts a file
 * back to whole records, and syncRecordingData puts written data on the disk.
 */
#include "recording/RecordingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#endif

namespace nimbar {

namespace {

// Copies a record text up to its NUL, cut to one less than the slot.
template <std::size_t Slot, std::size_t Source>
void copySlot(char (&slot)[Slot], const char (&source)[Source], std::size_t limit = Slot - 1) {
    // strnlen stops at Source for a text without its NUL; the limit keeps the last slot byte
    // untouched, and that byte stays zero only because the header was zeroed first.
    const std::size_t length = std::min({strnlen(source, Source), limit, Slot - 1});
    std::memcpy(slot, source, length);
}

} // namespace

QString RecordingBaseName(const QString& dataDirectory, int board, const QDateTime& now,
                          int& hour) {
    const QString directory = QDir::toNativeSeparators(QDir::cleanPath(
        dataDirectory + '/' + now.date().toString("yyyyMMdd") + '/' + QChar(boardLetter(board))));
    hour = now.time().hour();
    // Example: 14:05:09 gives hour 14 and the name ending "140509".
    return directory + QDir::separator() + now.time().toString("hhmmss");
}

bool syncRecordingData(QFile& file) {
    if (!file.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fdatasync(file.handle()) == 0;
#elif defined(Q_OS_WIN)
    return ::_commit(file.handle()) == 0;
#else
    // Elsewhere only Qt's buffer is flushed.
    return true;
#endif
}

qint64 wholeRecordsSize(qint64 size) {
    constexpr qint64 header = sizeof(RecordingHeader);
    constexpr qint64 record = sizeof(RecordingRecord);
    // A file no longer than the header is returned unchanged.
    if (size <= header)
        return size;
    // Example: 544 + 200 bytes gives 200 / 80 = 2 records, so 544 + 160 = 704.
    return header + (size - header) / record * record;
}

RecordingHeader buildRecordingHeader(const BoardConfig& board, double startTime) {
    RecordingHeader header;
    std::memset(&header, 0, sizeof header);
    // Six bytes: the five characters and their NUL.
    std::memcpy(header.version, "2.0.0", 6);
    copySlot(header.jobTitle, board.jobTitle);
    copySlot(header.chartTitle, board.chartTitle);
    copySlot(header.xAxisTitle, board.xAxisTitle);
    copySlot(header.yAxisTitle, board.yAxisTitle);
    for (int ch = 0; ch < kChannelCount; ++ch)
        copySlot(header.channelName[ch], board.channelName[ch]);
    // The serial gets at most 11 characters, leaving its 12th byte zero.
    copySlot(header.serial, board.serial, 11);
    header.startTime = startTime;
    return header;
}

bool WriteRecordingHeader(const QString& path, const RecordingHeader& header) {
    QFile file(path);
    // ReadWrite without Truncate leaves the bytes past the header in place, and makes the file
    // when it is missing.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.write(reinterpret_cast<const char*>(&header), sizeof header) ==
           static_cast<qint64>(sizeof header);
}

QString recordingConfigPath(const QString& recordingPath) {
    const QFileInfo info(recordingPath);
    return info.dir().filePath(info.completeBaseName() + kRecordingConfigExtension);
}

bool WriteRecordingConfig(const QString& path, const BoardConfig& config) {
    // Through a temporary file: a reader never finds half a record, and a failed write leaves
    // the previous one.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(&config), sizeof config) ==
               static_cast<qint64>(sizeof config) &&
           file.commit();
}

std::optional<BoardConfig> readRecordingConfig(const QString& recordingPath) {
    QFile file(recordingConfigPath(recordingPath));
    // Anything other than exactly one record's size counts as no record.
    if (!file.open(QIODevice::ReadOnly) || file.size() != static_cast<qint64>(sizeof(BoardConfig)))
        return std::nullopt;
    BoardConfig config;
    if (file.read(reinterpret_cast<char*>(&config), sizeof config) !=
        static_cast<qint64>(sizeof config))
        return std::nullopt;
    return config;
}

} // namespace nimbar
