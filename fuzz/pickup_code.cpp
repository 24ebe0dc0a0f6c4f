// The pickup point's customer code on anything typed or scanned (as UTF-8,
// and as Latin-1 the way a scanner on the wrong keyboard layout may send it),
// and the point's own messages on any server text. A code found is always 6
// ASCII digits that stand in the text in that order.

#include "base/errors.h"
#include "fuzz_support.h"
#include "selling/pickup.h"

namespace {

void checkCode(const QString& text) {
    const std::optional<QString> code = pickup::customerCode(text);
    if (!code) return;
    if (code->size() != 6) fuzz::fault("a code that is not 6 characters");
    qsizetype from = 0;
    for (const QChar c : *code) {
        if (c < u'0' || c > u'9') fuzz::fault("a code with a character other than 0-9");
        from = text.indexOf(c, from);
        if (from < 0) fuzz::fault("a code digit the text does not hold");
        ++from;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::application();
    const auto* chars = reinterpret_cast<const char*>(data);
    const QString utf8 = QString::fromUtf8(chars, static_cast<qsizetype>(size));
    const QString latin1 = QString::fromLatin1(chars, static_cast<qsizetype>(size));
    checkCode(utf8);
    checkCode(latin1);
    (void)pickup::warningText(utf8);
    (void)pickup::errorText(std::make_exception_ptr(ApiError(409, utf8.toStdString(), std::nullopt, nullptr)));
    return 0;
}
