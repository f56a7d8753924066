#include "kelo/app/LogFiles.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace kelo {

namespace {

const char* const cleanShutdownKey = "clean_shutdown";
const char* const lastLogFilePathKey = "last_log_file_path";
const char* const logFileNumberKey = "log_file_number";

// Process-wide, so that the handler can write until the process ends.
QFile& logFile() {
    static QFile file;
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

void copyCrashLog(const QSettings& settings, const QDir& dataDirectory) {
    if (settings.value(cleanShutdownKey, true).toBool()) return;
    const QString previous = settings.value(lastLogFilePathKey, QString()).toString();
    if (!isLogSlotPath(dataDirectory, previous)) return;
    // QFile::copy never replaces an existing target, so the first unclean
    // run's log is kept until somebody removes it.
    QFile::copy(previous, dataDirectory.absoluteFilePath(QStringLiteral("last_crash.log")));
}

}  // namespace

QString logFilePath(const QDir& dataDirectory, int slot) {
    return QStringLiteral("%1/log_%2").arg(dataDirectory.absolutePath()).arg(slot);
}

int nextLogSlot(int storedSlot) {
    if (storedSlot < 0 || storedSlot >= logSlotCount - 1) return 0;
    return storedSlot + 1;
}

QString setUpLogFiles(QSettings& settings, const QDir& dataDirectory) {
    copyCrashLog(settings, dataDirectory);

    const int slot = nextLogSlot(settings.value(logFileNumberKey, logSlotCount).toInt());
    settings.setValue(logFileNumberKey, slot);
    const QString path = logFilePath(dataDirectory, slot);
    settings.setValue(lastLogFilePathKey, path);

    {
        const QMutexLocker locker(&handlerLock());
        QFile& output = standardOutputFile();
        if (output.isOpen()) output.close();
        output.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
        QFile& file = logFile();
        if (file.isOpen()) file.close();
        file.setFileName(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }

    // Still goes to Qt's default handler: never into the log file.
    qDebug() << "Logging to:" << path;
    qInstallMessageHandler(messageHandler);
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
    line += text;
    line += QLatin1Char('\n');
    // Characters outside Latin-1 become "?".
    return line.toLatin1();
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg) return;
    const QByteArray bytes = formatLogLine(type, context, text);
    const QMutexLocker locker(&handlerLock());
    QFile& file = logFile();
    file.write(bytes);
    file.flush();
    QFile& output = standardOutputFile();
    output.write(bytes);
    output.flush();
}

}  // namespace kelo
