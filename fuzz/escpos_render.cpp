// The printer simulator's ESC/POS reader on any job: the first byte picks the
// paper width (48 or 32 columns), the rest is the job. The rows it lays out
// never exceed the paper, and the text form is written for every job.

#include <QGuiApplication>
#include <QImage>

#include "escpos/escpos_render.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const int columns = (input.byte() & 1) ? 32 : 48;
    const std::string_view job = input.rest();
    const escpos::Document document = escpos::decode(QByteArray(job.data(), static_cast<qsizetype>(job.size())), columns);
    for (const escpos::Row& row : document.rows) {
        if (row.kind == escpos::Row::Kind::Text && row.columns() > columns) {
            fuzz::fault("a row wider than the paper");
        }
        if (row.height() < 1) fuzz::fault("a row without height");
    }
    const QString text = escpos::renderText(document);
    (void)text;
    // Painting is slow; small documents are painted too.
    if (document.rows.size() <= 40) (void)escpos::renderImage(document);
    return 0;
}
