#include "kelo/app/LogFiles.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QVariant>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kelo/app/Settings.h"
#include "vesk/SystemErrorText.h"

namespace kelo {

namespace {

// The run's log file, process-wide so that the handler can write until the
// process ends. Written with plain writes of whole lines, so that a failed
// write is seen with the system's reason and leaves nothing behind in a
// buffer to be tried again.
struct LogFile {
    QString path;
    int descriptor = -1;  // -1 while the run has no log file

    bool isOpen() const { return descriptor >= 0; }
    void close() {
        if (descriptor >= 0) ::close(descriptor);
        descriptor = -1;
    }
};

LogFile& logFile() {
    static LogFile file;
    return file;
}

QFile& standardOutputFile() {
    static QFile file;
    return file;
}

// Qt may log from its own threads (for example the image and font loaders), so
// building and writing a line is serialised.
QMutex& handlerLock() {
    static QMutex lock;
    return lock;
}

const char* typeLetter(QtMsgType type) {
    switch (type) {
    case QtWarningMsg: return "W";
    case QtCriticalMsg: return "C";
    case QtFatalMsg: return "F";
    case QtInfoMsg: return "I";
    default: return "";
    }
}

// The previous run's log is copied only when its recorded path is one of our
// own slots; the setting is plain text in a user-writable file and must not
// make the program copy an arbitrary file into the data folder.
bool isLogSlotPath(const QDir& dataDirectory, const QString& path) {
    for (int slot = 0; slot < logSlotCount; ++slot) {
        if (path == logFilePath(dataDirectory, slot)) return true;
    }
    return false;
}

void copyCrashLog(const SettingsFile& settings, const QDir& dataDirectory) {
    if (settings.value(Setting::CLEAN_SHUTDOWN).toBool()) return;
    const QString previous = settings.value(Setting::LAST_LOG_FILE_PATH).toString();
    if (!isLogSlotPath(dataDirectory, previous)) return;
    // QFile::copy never replaces an existing target, so the first unclean
    // run's log is kept until somebody removes it.
    QFile::copy(previous, dataDirectory.absoluteFilePath(QStringLiteral("last_crash.log")));
}

QString notRegularText(const QString& path) {
    return QStringLiteral("Log file \"%1\" is not a regular file, logging to standard output only").arg(path);
}

// Said once when writing the log file stops working (a full disk, a file-size
// limit, an I/O error): the lines go on to standard output only.
QString notWritableText(const QString& path, int error) {
    return QStringLiteral("Log file \"%1\" cannot be written - %2, logging to standard output only")
        .arg(path, vesk::systemErrorText(error));
}

// Opens this run's slot, truncated. A slot that is not a regular file is never
// opened: a FIFO would block the open until a reader came, on the GUI thread
// before the window exists. The look comes first, and the open itself does not
// wait, in case something else takes the name in between. Returns why there is
// no log file, empty when it is open.
QString openLogFile(LogFile& file, const QString& path, const QDir& dataDirectory) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return notRegularText(path);
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return QStringLiteral("Cannot write a log file in \"%1\" - %2, logging to standard output only")
            .arg(dataDirectory.absolutePath(), vesk::systemErrorText(errno));
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return notRegularText(path);
    }
    // On this platform lines end in a line feed, as the handler writes them.
    file.path = path;
    file.descriptor = descriptor;
    return {};
}

// Writes all of bytes to descriptor; returns 0 when all went, else the
// system's reason of the write that failed. A write cut short (at a file-size
// limit, on a disk that just filled) is followed by one for the rest, which
// then fails with that reason.
int writeAll(int descriptor, const QByteArray& bytes) {
    const char* data = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(descriptor, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        if (written == 0) return EIO;
        data += written;
        left -= std::size_t(written);
    }
    return 0;
}

void writeToStandardOutput(const QByteArray& bytes) {
    QFile& output = standardOutputFile();
    // no standard output: a write to a closed file would make Qt complain on every line
    if (!output.isOpen()) return;
    output.write(bytes);
    output.flush();
}

// A message text may carry what came from outside (a file name from the
// firmware folder or a dropped file). A line break in it must not start what
// reads as a line of its own, so control characters are written as escapes:
// "\n" and "\r" by name, the others (C0 but the tab, DEL and C1) as "\xHH".
bool needsEscape(char16_t unit) {
    return (unit < 0x20 && unit != u'\t') || (unit >= 0x7F && unit <= 0x9F);
}

QString escapeControlCharacters(const QString& text) {
    if (std::none_of(text.cbegin(), text.cend(), [](QChar character) { return needsEscape(character.unicode()); })) {
        return text;
    }
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (!needsEscape(unit)) {
            escaped += character;
        } else if (unit == u'\n') {
            escaped += QLatin1String("\\n");
        } else if (unit == u'\r') {
            escaped += QLatin1String("\\r");
        } else {
            escaped += QStringLiteral("\\x%1").arg(unsigned(unit), 2, 16, QLatin1Char('0'));
        }
    }
    return escaped;
}

}  // namespace

QString logFilePath(const QDir& dataDirectory, int slot) {
    return QStringLiteral("%1/log_%2").arg(dataDirectory.absolutePath()).arg(slot);
}

void ignoreOutputFailureSignals() {
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

int nextLogSlot(int storedSlot) {
    if (storedSlot < 0 || storedSlot >= logSlotCount - 1) return 0;
    return storedSlot + 1;
}

QString setUpLogFiles(SettingsFile& settings, const QDir& dataDirectory) {
    // before the first write, the crash log's copy
    ignoreOutputFailureSignals();
    copyCrashLog(settings, dataDirectory);

    const int slot = nextLogSlot(settings.value(Setting::LOG_FILE_NUMBER).toInt());
    settings.setValue(Setting::LOG_FILE_NUMBER, slot);
    const QString path = logFilePath(dataDirectory, slot);
    settings.setValue(Setting::LAST_LOG_FILE_PATH, path);

    QString problem;
    {
        const QMutexLocker locker(&handlerLock());
        QFile& output = standardOutputFile();
        if (output.isOpen()) output.close();
        output.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
        LogFile& file = logFile();
        file.close();
        problem = openLogFile(file, path, dataDirectory);
    }

    // Still goes to Qt's default handler: never into the log file.
    qDebug() << "Logging to:" << path;
    qInstallMessageHandler(messageHandler);
    // Said once, through the handler, so that it reaches standard output.
    if (!problem.isEmpty()) qWarning().noquote() << problem;
    if (!settings.problem().isEmpty()) qWarning().noquote() << settings.problem();
    return path;
}

QByteArray formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg) return {};
    QString line;
    line.reserve(text.size() + 32);
    line += QLatin1String("   Loc: [");
    line += QString::fromUtf8(context.file != nullptr ? context.file : "");
    line += QLatin1Char(':');
    line += QString::number(context.line, 10);
    line += QLatin1String("] ");
    line += QLatin1String(typeLetter(type));
    line += QLatin1String(" - ");
    line += escapeControlCharacters(text);
    line += QLatin1Char('\n');
    // Characters outside Latin-1 become "?".
    return line.toLatin1();
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg) return;
    const QByteArray bytes = formatLogLine(type, context, text);
    const QMutexLocker locker(&handlerLock());
    LogFile& file = logFile();
    if (file.isOpen()) {
        const int failure = writeAll(file.descriptor, bytes);
        if (failure != 0) {
            // Closed, so that this is said once and no later line lands after a gap.
            file.close();
            writeToStandardOutput(
                formatLogLine(QtWarningMsg, QMessageLogContext(), notWritableText(file.path, failure)));
        }
    }
    writeToStandardOutput(bytes);
}

}  // namespace kelo
