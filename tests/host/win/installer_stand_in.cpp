// Stands in for a downloaded installer: writes the arguments it was started
// with, one per line, to the file named by QUELVO_TEST_MARK, and ends.
#include "stand_in.h"

int main() {
    const std::wstring mark = standin::environment(L"QUELVO_TEST_MARK");
    if (mark.empty()) return 2;
    return standin::writeLines(mark, standin::arguments()) ? 0 : 3;
}
