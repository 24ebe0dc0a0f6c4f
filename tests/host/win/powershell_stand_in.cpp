// Stands in for PowerShell in the signature check's test. It writes what it
// was given, one argument per line and then the installer path variable, to
// that path + ".seen", and passes the check only when the file there says
// "signed".
#include "stand_in.h"

#include <iterator>

int main() {
    const std::wstring path = standin::environment(L"QUELVO_INSTALADOR");
    if (path.empty()) return 2;
    std::vector<std::string> seen = standin::arguments();
    seen.push_back("QUELVO_INSTALADOR=" + host::win::toUtf8(path));
    if (!standin::writeLines(path + L".seen", seen)) return 2;
    std::ifstream installer(std::filesystem::path(path), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(installer)), std::istreambuf_iterator<char>());
    return content == "signed" ? 0 : 1;
}
