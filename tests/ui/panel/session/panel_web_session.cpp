// One start of the till's panel window, for the tests that need two program
// starts on the same data folder, and for measuring the memory the panel
// window costs:
//   panel_web_session DATA_FOLDER URL [--sign-in EMAIL PASSWORD] [--rss]
// opens the panel window on URL with its web profile in DATA_FOLDER, signs
// in on the demo server's form when asked and the form is shown, prints
// "title: <page title>" (and with --rss the resident memory of this process
// before and with the panel open, and of the web engine's helper
// processes), closes the window and exits 0;
// exit 1 when no page came.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>

#include "host/panel_window.h"
#include "run_task.h"
#include "ui/panel/panel_setup.h"
#include "ui/panel/panel_web_window.h"

namespace {

// Resident memory in kB of process `pid`, from /proc.
long rssKb(long pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Every process below `pid` (the engine's zygote, renderer, GPU …).
void descendants(long pid, QList<long>& out) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& item : children.readAll().split(' ')) {
        bool ok = false;
        const long child = item.trimmed().toLong(&ok);
        if (!ok) continue;
        out << child;
        descendants(child, out);
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: panel_web_session DATA_FOLDER URL [--sign-in EMAIL PASSWORD] [--rss]\n");
        return 2;
    }
    const QString folder = args[1];
    const QString url = args[2];
    const qsizetype signInAt = args.indexOf(QStringLiteral("--sign-in"));
    const bool rss = args.contains(QStringLiteral("--rss"));

    const long before = rssKb(QCoreApplication::applicationPid());
    int status = 0;
    {
        std::unique_ptr<DesktopPanelWindows> windows = makePanelWindows(
            PanelSetup{folder, QDir(folder).filePath(QStringLiteral("downloads")), [](const QUrl&) { return false; }});
        host::openPanel(*windows, url.toStdString());
        auto* window = qobject_cast<PanelWebWindow*>(DesktopPanelWindows::find());
        if (!window) return 1;
        auto title = [window] { return window->view()->title(); };
        auto settled = [&] { return title() == u"Entrar · Panel" || title().startsWith(u"Panel · "); };
        if (!test::waitUntil(settled, 60000)) status = 1;
        if (status == 0 && title() == u"Entrar · Panel" && signInAt > 0 && signInAt + 2 < args.size()) {
            window->view()->page()->runJavaScript(
                QStringLiteral("document.getElementById('email').value = '%1';"
                               "document.getElementById('password').value = '%2';"
                               "document.getElementById('entrar').submit();")
                    .arg(args[signInAt + 1], args[signInAt + 2]));
            if (!test::waitUntil([&] { return title().startsWith(u"Panel · "); }, 60000)) status = 1;
        }
        std::printf("title: %s\n", title().toUtf8().constData());
        if (rss) {
            const long self = QCoreApplication::applicationPid();
            QList<long> helpers;
            descendants(self, helpers);
            long helpersKb = 0;
            for (long pid : helpers) helpersKb += rssKb(pid);
            std::printf("rss_kb: before=%ld open=%ld helpers=%ld processes=%lld\n", before, rssKb(self), helpersKb,
                        static_cast<long long>(helpers.size()));
        }
        std::fflush(stdout);
    }
    return status;
}
