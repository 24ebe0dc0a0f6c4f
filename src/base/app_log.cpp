/*
 * Turns the program's own events and Qt's messages into scrubbed lines in a log file of limited
 * size. open() creates the file and then installs handleMessage; started, screen and failure log
 * through a Qt category, so their text comes back through that handler. The handler writes
 * messages above debug level to the file, then passes the message as received to the earlier
 * handler or to standard error. The file object is shared between threads and is reached only
 * while fileMutex() is held.
 */
#include "base/app_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

#include "base/errors.h"

namespace app_log {

namespace {

Q_LOGGING_CATEGORY(lcQuelvo, "quelvo")

const QString kHidden = QStringLiteral("[…]");

// The file and its rotation; written from whichever thread logs.
class RotatingFile {
public:
    // m_file is built from m_path because `path` has already been moved from, so m_path must stay
    // declared before m_file.
    RotatingFile(QString path, std::int64_t maxBytes)
        : m_path(std::move(path)), m_maxBytes(maxBytes), m_file(m_path) {
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }

    const QString& path() const { return m_path; }

    void append(const QByteArray& line) {
        // If the file could not be opened, at the start or after a rotation, lines are dropped
        // quietly and the program goes on.
        if (!m_file.isOpen()) return;
        // With a limit of 100 and 90 bytes written, a line of 10 still fits and one of 11 rotates
        // first. An empty file is not rotated, so a line longer than the limit is written whole.
        if (m_file.size() > 0 && m_file.size() + line.size() > m_maxBytes) rotate();
        m_file.write(line);
        // Qt aborts once the handler returns from a fatal message, so the line must have left the
        // buffer by then.
        m_file.flush();
    }

private:
    QString numbered(int n) const { return m_path + QLatin1Char('.') + QString::number(n); }

    void rotate() {
        m_file.close();
        // QFile::rename refuses to overwrite, so the oldest goes first and the others move from
        // the highest number down. With kKeptFiles at 3: .3 is removed, .2 becomes .3, .1 becomes
        // .2, and the current file becomes .1.
        QFile::remove(numbered(kKeptFiles));
        for (int n = kKeptFiles - 1; n >= 1; --n) QFile::rename(numbered(n), numbered(n + 1));
        QFile::rename(m_path, numbered(1));
        m_file.setFileName(m_path);
        // Append keeps the earlier lines if the rename failed and the old file is still there.
        m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }

    QString m_path;
    std::int64_t m_maxBytes;
    QFile m_file;
};

// Not recursive: code holding it must not log through Qt, or handleMessage would wait for its own
// thread.
QMutex& fileMutex() {
    static QMutex mutex;
    return mutex;
}
std::unique_ptr<RotatingFile>& currentFile() {
    static std::unique_ptr<RotatingFile> file;
    return file;
}
QtMessageHandler& previousHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

const char* levelName(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "debug";
        case QtInfoMsg:
            return "info";
        case QtWarningMsg:
            return "warning";
        case QtCriticalMsg:
            return "error";
        case QtFatalMsg:
            return "fatal";
    }
    return "info";
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg) {
        const QString line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) +
                             QLatin1Char(' ') + QLatin1String(levelName(type)) +
                             QLatin1Char(' ') + scrub(message) + QLatin1Char('\n');
        QMutexLocker lock(&fileMutex());
        if (currentFile()) currentFile()->append(line.toUtf8());
    }
    // The lock is released by now, so an earlier handler that logs does not block here.
    if (QtMessageHandler previous = previousHandler()) {
        previous(type, context, message);
    } else {
        std::fputs(message.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
    }
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What a failure says, by its kind. A server refusal gives its status, its
// code and its message, never its body, which may echo what was sent.
QString failureText(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined behaviour.
    if (!error) return QString();
    // The specific kinds come before std::exception, their base, which would otherwise catch them.
    // Status 409 with code "x" and message "m" gives "server 409 [x]: m".
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        QString text = QStringLiteral("server %1").arg(e.status());
        if (e.code()) text += QStringLiteral(" [") + QString::fromStdString(*e.code()) + QLatin1Char(']');
        return text + QStringLiteral(": ") + QString::fromStdString(e.message());
    } catch (const NetworkError& e) {
        return QString::fromUtf8(e.what());
    } catch (const CodeError& e) {
        return QStringLiteral("code ") + QString::fromStdString(e.code());
    } catch (const LocalDataError& e) {
        return QStringLiteral("local record unreadable: ") + QString::fromStdString(e.key());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const std::string& e) {
        return QString::fromStdString(e);
    } catch (...) {
        return QString();  // not an exception: nothing more to say
    }
}

}  // namespace

void open(const QString& folder, std::int64_t maxBytes) {
    {
        QMutexLocker lock(&fileMutex());
        currentFile() =
            std::make_unique<RotatingFile>(QDir(folder).filePath(QLatin1String(kFileName)), maxBytes);
    }
    QtMessageHandler previous = qInstallMessageHandler(handleMessage);
    // On a second open() the installed handler is already handleMessage; storing it as the
    // previous one would make it call itself without end.
    if (previous != handleMessage) previousHandler() = previous;
}

void close() {
    // The handler is removed before the file; a message still under way on another thread then
    // finds no file and skips the write.
    qInstallMessageHandler(previousHandler());
    previousHandler() = nullptr;
    QMutexLocker lock(&fileMutex());
    currentFile().reset();
}

QString filePath() {
    QMutexLocker lock(&fileMutex());
    return currentFile() ? currentFile()->path() : QString();
}

void started(std::string_view version, std::string_view platform) {
    // Scrubbed here as well as in the handler, because the handler passes on the message it
    // received. noquote stops QDebug from adding quotes and escapes.
    qCInfo(lcQuelvo).noquote() << scrub(QStringLiteral("start: version %1 on %2")
                                            .arg(fromView(version), fromView(platform)));
}

void screen(std::string_view screen) {
    qCInfo(lcQuelvo).noquote() << scrub(QStringLiteral("screen: ") + fromView(screen));
}

void failure(std::string_view action, std::exception_ptr error) {
    const QString text = failureText(error);
    QString line = fromView(action) + QStringLiteral(" failed");
    if (!text.isEmpty()) line += QStringLiteral(": ") + text;
    qCWarning(lcQuelvo).noquote() << scrub(line);
}

QString scrub(const QString& text) {
    // A word naming a secret, then ":" or "=" (or a quoted JSON name), then its value.
    static const QRegularExpression named(
        QStringLiteral(R"((\b(?:password|passwd|contrase(?:ñ|n)a|pin|token|secret|clave|key|)"
                       R"(authorization|idempotency_key)[\w-]*"?\s*[:=]\s*"?)([^\s",;}&]+))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression bearer(QStringLiteral(R"(\b(Bearer|Basic)\s+\S+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Tokens and keys: 20 or more characters of Base64, URL-safe Base64 or
    // hex in one run, with at least one digit and one letter.
    static const QRegularExpression longRun(
        QStringLiteral(R"([A-Za-z0-9+/_.=-]{20,})"));
    static const QRegularExpression hasDigit(QStringLiteral("[0-9]"));
    static const QRegularExpression hasLetter(QStringLiteral("[A-Za-z]"));
    // A card number: 13 to 19 digits, maybe in groups split by spaces or dashes.
    static const QRegularExpression cardNumber(QStringLiteral(R"(\b\d(?:[ -]?\d){12,18}\b)"));

    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Must run before `named`. In "Authorization: Bearer abc", `named` would take "Bearer" as the
    // value and leave "abc" in view.
    out.replace(bearer, QStringLiteral("\\1 ") + kHidden);
    out.replace(named, QStringLiteral("\\1") + kHidden);
    QString kept;
    qsizetype from = 0;
    auto runs = longRun.globalMatch(out);
    while (runs.hasNext()) {
        const QRegularExpressionMatch run = runs.next();
        // Runs without both a digit and a letter, such as long words, stay readable. Offsets refer
        // to `out`, which stays unchanged while `kept` is built.
        const QString piece = run.captured();
        kept += out.mid(from, run.capturedStart() - from);
        const bool secretLike = piece.contains(hasDigit) && piece.contains(hasLetter) &&
                                !piece.startsWith(QStringLiteral("http"));
        kept += secretLike ? kHidden : piece;
        from = run.capturedEnd();
    }
    kept += out.mid(from);
    // Runs made only of digits and dashes pass the loop above, so card numbers need this last
    // step.
    kept.replace(cardNumber, kHidden);
    return kept;
}

}  // namespace app_log
